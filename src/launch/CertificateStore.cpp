/*
 * Keeps the user's always-trusted certificates in one text file that is read whole for every
 * lookup and rewritten whole for every change. Lookup and TrustAlways both go through Load, which
 * turns the file into entries and skips anything that does not parse. TrustAlways then changes the
 * list in memory, and Save writes it to a temporary file beside the store and renames that over
 * the store. Hosts are compared without regard to case, and fingerprints are stored only after
 * NormalizeFingerprint has rebuilt them.
 */
#include "launch/CertificateStore.h"

#include "launch/CertificateFingerprint.h"
#include "launch/ServerAddress.h"
#include "net/base/UniqueFd.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sstream>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace corvex::launch {
namespace {

constexpr std::size_t MaxHostLength = 255;
// The header starts with '#' and has more than three words, so Load skips it twice over.
constexpr char Header[] =
    "# Certificates trusted always: HOST PORT SHA-256-FINGERPRINT, newest first\n";

// std::ranges::equal also needs equal lengths, so "Host" matches "host" but not "hosts".
bool SameHost(std::string_view a, std::string_view b) {
    return std::ranges::equal(
        a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// A host that can stand as one word on a line of its own.
bool StorableHost(std::string_view host) {
    // A leading '#' would read as a comment, and isgraph rules out spaces, so the host stays the
    // line's first word.
    return !host.empty() && host.size() <= MaxHostLength && host.front() != '#' &&
           std::ranges::all_of(host, [](unsigned char c) { return std::isgraph(c) != 0; });
}

// Falls back on the password database, then on the current folder, so a path is always given.
std::filesystem::path HomeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        return home;
    if (const passwd* user = ::getpwuid(::getuid()); user != nullptr && user->pw_dir != nullptr)
        return user->pw_dir;
    return ".";
}

// write may take only part of the bytes, so it loops. A zero return counts as failure, which keeps
// the loop from spinning forever.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(wrote));
    }
    return true;
}

// At most limit bytes of a regular file; none when the file does not exist, nothing when it
// cannot be read or is not a regular file (a FIFO would keep the reader waiting).
std::optional<std::string> ReadHead(const std::filesystem::path& file, std::size_t limit) {
    const net::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd)
        return errno == ENOENT ? std::optional<std::string>(std::string()) : std::nullopt;
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    // Anything past limit is never read, so a cut-off last line just fails to parse and is
    // skipped.
    std::string bytes(limit, '\0');
    std::size_t done = 0;
    while (done < limit) {
        const ssize_t got = ::read(fd.get(), bytes.data() + done, limit - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
    return bytes;
}

} // namespace

std::filesystem::path CertificateStore::DefaultFile() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored in favour of ~/.config.
    const std::filesystem::path base = config != nullptr && *config == '/'
                                           ? std::filesystem::path(config)
                                           : HomeFolder() / ".config";
    return base / "Corvex" / "trusted-certificates";
}

TrustLookup CertificateStore::Lookup(const std::string& host, int port,
                                     const std::string& fingerprint) const {
    const std::optional<std::vector<Entry>> entries = Load();
    // An unreadable store gives Unknown, so the caller treats the certificate as one it has never
    // seen.
    if (!entries)
        return {};
    // The first match is the newest because the file is kept newest first; any older duplicate is
    // ignored.
    const auto stored = std::ranges::find_if(*entries, [&](const Entry& entry) {
        return entry.port == port && SameHost(entry.host, host);
    });
    if (stored == entries->end())
        return {};
    // A fingerprint that does not normalize gives nullopt, which equals no stored string, so it is
    // reported as Changed.
    if (stored->fingerprint == NormalizeFingerprint(fingerprint))
        return {StoredTrust::Matches, {}};
    return {StoredTrust::Changed, stored->fingerprint};
}

std::optional<std::string> CertificateStore::TrustAlways(const std::string& host, int port,
                                                         const std::string& fingerprint) const {
    const std::optional<std::string> normal = NormalizeFingerprint(fingerprint);
    if (!StorableHost(host) || !normal)
        return "cannot store the certificate of " + host + ": not a host name or fingerprint";
    std::optional<std::vector<Entry>> entries = Load();
    // An unreadable file is left alone rather than overwritten with a list that lost its entries.
    if (!entries)
        return "cannot read " + file_.string();
    // Drops every entry for this host and port, duplicates included, before the new one goes to
    // the front.
    std::erase_if(*entries, [&](const Entry& entry) {
        return entry.port == port && SameHost(entry.host, host);
    });
    entries->insert(entries->begin(), Entry{host, port, *normal});
    return Save(*entries);
}

std::optional<std::vector<CertificateStore::Entry>> CertificateStore::Load() const {
    const std::optional<std::string> text = ReadHead(file_, MaxFileBytes);
    if (!text)
        return std::nullopt;
    std::vector<Entry> entries;
    std::istringstream lines(*text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string host;
        std::string port;
        std::string fingerprint;
        std::string extra;
        // A line must have exactly three words and a storable host; anything else, the header
        // included, is skipped.
        if (!(words >> host >> port >> fingerprint) || (words >> extra) || !StorableHost(host))
            continue;
        const std::optional<int> portNumber = ParsePort(port);
        std::optional<std::string> normal = NormalizeFingerprint(fingerprint);
        if (portNumber && normal)
            entries.push_back(Entry{std::move(host), *portNumber, std::move(*normal)});
    }
    return entries;
}

std::optional<std::string> CertificateStore::Save(const std::vector<Entry>& entries) const {
    std::string text = Header;
    for (const Entry& entry : entries) {
        std::string line =
            entry.host + ' ' + std::to_string(entry.port) + ' ' + entry.fingerprint + '\n';
        // Entries are newest first, so the oldest are the ones dropped once the file would grow
        // past MaxFileBytes.
        if (text.size() + line.size() > MaxFileBytes)
            break;
        text += line;
    }
    const std::string failed = "cannot write " + file_.string();
    std::error_code error;
    std::filesystem::create_directories(file_.parent_path(), error);
    if (error)
        return failed;
    // Written beside the file and renamed over it: readers see the old file or the new one.
    std::string temporary = file_.string() + ".XXXXXX";
    // mkostemp replaces the XXXXXX in temporary with a unique name and creates that file.
    const net::UniqueFd fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!fd)
        return failed;
    // The mode is narrowed before any byte is written, and fsync comes before rename so the new
    // content is on disk before it replaces the old file. A failure at any step stops the chain.
    const bool written = ::fchmod(fd.get(), S_IRUSR | S_IWUSR) == 0 && WriteAll(fd.get(), text) &&
                         ::fsync(fd.get()) == 0 && ::rename(temporary.c_str(), file_.c_str()) == 0;
    if (!written) {
        ::unlink(temporary.c_str());
        return failed;
    }
    return std::nullopt;
}

} // namespace corvex::launch
