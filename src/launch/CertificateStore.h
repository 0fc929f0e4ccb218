#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace corvex::launch {

// What the store knows of a server's certificate.
enum class StoredTrust {
    Unknown, // no certificate is trusted always for this server
    Matches, // this very certificate is
    Changed, // another one is
};

struct TrustLookup {
    StoredTrust trust = StoredTrust::Unknown;
    std::string storedFingerprint; // when Changed: the fingerprint trusted before
};

// The certificates the user chose to trust always, by the SHA-256 fingerprint, one per host
// (as the user typed it, compared without regard to case) and port. Kept in a file of lines
// "HOST PORT FINGERPRINT", newest first, that only the user may read or write; the file is
// read afresh for every question, so that several programs running at once share it. A file
// edited by hand or damaged is read as far as it makes sense: lines that are not entries are
// skipped, and no more than MaxFileBytes of it are read.
class CertificateStore {
public:
    static constexpr std::size_t MaxFileBytes = 1 << 20;

    explicit CertificateStore(std::filesystem::path file) : file_(std::move(file)) {}

    // The store beside the remembered servers: "Corvex/trusted-certificates" in
    // $XDG_CONFIG_HOME, or in ~/.config when that is not set to an absolute path.
    static std::filesystem::path DefaultFile();

    const std::filesystem::path& File() const { return file_; }

    TrustLookup Lookup(const std::string& host, int port, const std::string& fingerprint) const;

    // Trusts the certificate always from now on, in place of any other one for the server.
    // The file is replaced whole, never left half written, and made readable by the user
    // alone. Returns an error in words, or nothing when it was stored.
    std::optional<std::string> TrustAlways(const std::string& host, int port,
                                           const std::string& fingerprint) const;

private:
    struct Entry {
        std::string host;
        int port = 0;
        std::string fingerprint;
    };

    // The entries of the file; none when there is no file; nothing when it is there but
    // cannot be read.
    std::optional<std::vector<Entry>> Load() const;
    std::optional<std::string> Save(const std::vector<Entry>& entries) const;

    std::filesystem::path file_;
};

} // namespace corvex::launch
