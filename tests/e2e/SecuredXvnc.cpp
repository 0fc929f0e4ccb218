/*
 * Builds an Xvnc test server for a list of security types, with what each needs: a certificate
 * issued by the test's authority for X509 types, a PAM service knowing one user for Plain types.
 * Missing says beforehand what the machine lacks; the constructor stops early when a certificate
 * or the PAM service cannot be made, leaving no server, so Running() must be checked before
 * Server(), ProbeLogOnArgs() or ProbeAddress(). Those two give the probe's arguments for the
 * server made.
 */
#include "SecuredXvnc.h"

namespace corvex::e2e {

namespace {

// A substring test: "Plain" matches both "X509Plain" and "TLSPlain", "X509" matches every X509
// type.
bool Offers(const std::string& securityTypes, const std::string& kind) {
    return securityTypes.find(kind) != std::string::npos;
}

} // namespace

// Returns the first missing need found, Xvnc before certificates before PAM.
std::string SecuredXvnc::Missing(const std::string& securityTypes) {
    if (!XvncServer::Available())
        return std::string(XvncKind.programs) + " (scripts/setup.sh installs them)";
    if (Offers(securityTypes, "X509") && !TestCertificates::Available())
        return "certtool and openssl (scripts/setup.sh installs them)";
    if (Offers(securityTypes, "Plain") && !PamPasswordService::Available())
        return "pam_pwdfile, openssl and a writable /etc/pam.d (scripts/setup.sh installs "
               "libpam-pwdfile)";
    return {};
}

SecuredXvnc::SecuredXvnc(const std::string& securityTypes, const std::string& password,
                         const CertificateRequest& certificate)
    : plain_(Offers(securityTypes, "Plain")) {
    XvncServer::Options options{.width = 640, .height = 480, .password = password};
    options.securityTypes = securityTypes;
    options.desktopName = desktopName;
    if (Offers(securityTypes, "X509")) {
        certificate_ = certificates_.Issue(certificate);
        if (!certificate_)
            return;
        options.certificate = *certificate_;
    }
    if (plain_) {
        pam_ = std::make_unique<PamPasswordService>(user, password);
        if (!pam_->Ready())
            return;
        options.plainUser = user;
        options.pamService = pam_->Name();
    }
    server_ = std::make_unique<XvncServer>(options);
}

const std::string& SecuredXvnc::CertificateFile() const {
    // A static empty string, so the returned reference stays valid with no certificate.
    static const std::string none;
    return certificate_ ? certificate_->certificate : none;
}

std::vector<std::string> SecuredXvnc::ProbeLogOnArgs() const {
    std::vector<std::string> args;
    if (plain_)
        args.insert(args.end(), {"--user", user});
    // The password file is passed only when the server has one.
    if (!server_->ProbePasswordFile().empty())
        args.insert(args.end(), {"--password-file", server_->ProbePasswordFile()});
    return args;
}

std::vector<std::string> SecuredXvnc::ProbeAddress() const {
    return {"localhost", std::to_string(server_->Port())};
}

} // namespace corvex::e2e
