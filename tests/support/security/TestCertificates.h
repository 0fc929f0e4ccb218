#pragma once

#include "xservers/ChildProcess.h"

#include <optional>
#include <string>

namespace corvex::e2e {

// A certificate and its private key, as PEM files.
struct CertificateFiles {
    std::string certificate;
    std::string key;
};

// What a server certificate is to look like.
struct CertificateRequest {
    std::string dnsName = "localhost"; // the common name and the one DNS name
    bool selfSigned = false;           // else issued by the test's own authority
    bool expired = false;              // valid for a month in 2020 only
};

// Certificates a test makes for its servers at run time: an authority of its own and server
// certificates, each with a fresh key, in a private folder that goes with the object.
class TestCertificates {
public:
    static bool Available();

    TestCertificates();
    bool Ready() const { return !authority_.certificate.empty(); }
    // The authority's certificate, for a viewer to trust.
    const std::string& CaFile() const { return authority_.certificate; }
    // A new certificate and key; nothing when they cannot be made.
    std::optional<CertificateFiles> Issue(const CertificateRequest& request);

private:
    std::optional<CertificateFiles> Make(const std::string& name, const std::string& templateText,
                                         const CertificateFiles* issuer);

    TempDir dir_;
    CertificateFiles authority_;
    int issued_ = 0;
};

// The certificate's SHA-256 fingerprint as upper-case hex pairs joined by ':'; empty when the
// file cannot be read.
std::string Sha256Fingerprint(const std::string& certificateFile);

} // namespace corvex::e2e
