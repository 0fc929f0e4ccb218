/*
 * Makes keys and certificates by running certtool on template files in the object's temporary
 * folder, and reads fingerprints with openssl. The constructor makes the authority first. Issue
 * refuses to work until the authority exists, then signs each server certificate with it unless a
 * self-signed one is requested. Each set of files is named by a counter so issued certificates
 * never overwrite each other, and each tool's output goes to a .log file next to them.
 */
#include "security/TestCertificates.h"

#include <fstream>

namespace corvex::e2e {

namespace {

// Elliptic-curve keys: made in an instant, unlike RSA ones.
bool MakeKey(const std::string& file, const std::string& log) {
    // Success means certtool exited with status 0; its output is written to the log file.
    return RunToEnd({"certtool", "--generate-privkey", "--key-type=ecdsa", "--outfile", file},
                    std::chrono::seconds(60), {}, log) == 0;
}

std::string ServerTemplate(const CertificateRequest& request) {
    // The requested name serves as both the common name and the single DNS name. The remaining
    // template lines mark the certificate for TLS server use with signing and encryption keys.
    std::string text = "cn = \"" + request.dnsName + "\"\n" + "dns_name = \"" + request.dnsName +
                       "\"\ntls_www_server\nsigning_key\nencryption_key\n";
    // An expired certificate gets fixed activation and expiration dates that are both in the past;
    // otherwise it is valid for two days from its creation.
    if (request.expired)
        text += "activation_date = \"2020-01-01 00:00:00 UTC\"\n"
                "expiration_date = \"2020-02-01 00:00:00 UTC\"\n";
    else
        text += "expiration_days = 2\n";
    return text;
}

} // namespace

bool TestCertificates::Available() {
    return IsInstalled("certtool") && IsInstalled("openssl");
}

TestCertificates::TestCertificates() {
    // A null issuer makes the authority self-signed, and its template marks it as a CA that can
    // sign certificates. If making it fails, authority_ stays empty and Ready returns false.
    if (auto made = Make("authority",
                         "cn = \"Corvex Test Authority\"\nca\ncert_signing_key\n"
                         "expiration_days = 2\n",
                         nullptr))
        authority_ = *made;
}

std::optional<CertificateFiles> TestCertificates::Issue(const CertificateRequest& request) {
    if (!Ready())
        return std::nullopt;
    // issued_ is incremented before use, so names run server1, server2 and so on; the counter
    // advances even when making a certificate fails.
    return Make("server" + std::to_string(++issued_), ServerTemplate(request),
                request.selfSigned ? nullptr : &authority_);
}

std::optional<CertificateFiles> TestCertificates::Make(const std::string& name,
                                                       const std::string& templateText,
                                                       const CertificateFiles* issuer) {
    // Every file is named after name, for example server1.pem, server1.key, server1.template and
    // server1.log.
    const CertificateFiles files{dir_.Path(name + ".pem"), dir_.Path(name + ".key")};
    const std::string templateFile = dir_.Path(name + ".template");
    const std::string log = dir_.Path(name + ".log");
    std::ofstream(templateFile) << templateText;
    if (!MakeKey(files.key, log))
        return std::nullopt;
    std::vector<std::string> argv = {"certtool",   "--load-privkey", files.key,        "--template",
                                     templateFile, "--outfile",      files.certificate};
    // With no issuer the certificate signs itself; otherwise the issuer's certificate and key are
    // loaded to sign it.
    if (issuer == nullptr)
        argv.emplace_back("--generate-self-signed");
    else
        argv.insert(argv.end(), {"--generate-certificate", "--load-ca-certificate",
                                 issuer->certificate, "--load-ca-privkey", issuer->key});
    if (RunToEnd(argv, std::chrono::seconds(60), {}, log) != 0)
        return std::nullopt;
    return files;
}

std::string Sha256Fingerprint(const std::string& certificateFile) {
    const TempDir dir;
    const std::string out = dir.Path("fingerprint.txt");
    // openssl's output is captured in the out file, which is read back below; a nonzero exit
    // yields an empty string.
    if (RunToEnd({"openssl", "x509", "-in", certificateFile, "-noout", "-fingerprint", "-sha256"},
                 std::chrono::seconds(60), {}, out) != 0)
        return {};
    // "sha256 Fingerprint=AB:CD:...\n"
    std::string text = ReadFile(out);
    // Everything up to and including the first '=' is dropped, then trailing CR and LF characters,
    // leaving for example "AB:CD:...".
    const auto equals = text.find('=');
    if (equals == std::string::npos)
        return {};
    text.erase(0, equals + 1);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

} // namespace corvex::e2e
