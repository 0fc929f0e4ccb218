#pragma once

#include "security/PamPasswordService.h"
#include "security/TestCertificates.h"
#include "xservers/XvncServer.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvex::e2e {

// An Xvnc offering the security types asked for (Xvnc's names, "X509Plain,TLSVnc"), with
// what they need made for it: a server certificate (X509 types), the password file (Vnc
// types) and, for the Plain types, a PAM service that knows one user with the password.
class SecuredXvnc {
public:
    static constexpr const char* user = "corvex-e2e-user";
    static constexpr const char* desktopName = "Corvex e2e desktop";

    // What is missing on this machine for these types; empty when nothing is.
    static std::string Missing(const std::string& securityTypes);

    SecuredXvnc(const std::string& securityTypes, const std::string& password,
                const CertificateRequest& certificate = {});

    bool Running() const { return server_ && server_->Running(); }
    const XvncServer& Server() const { return *server_; }
    // The test's authority, which issued the server's certificate unless it is self-signed.
    const std::string& CaFile() const { return certificates_.CaFile(); }
    // The server's certificate (X509 types only).
    const std::string& CertificateFile() const;
    TestCertificates& Certificates() { return certificates_; }
    // The probe's log-on arguments: the user name for the Plain types and the password.
    std::vector<std::string> ProbeLogOnArgs() const;
    // The probe's arguments to reach the server.
    std::vector<std::string> ProbeAddress() const;

private:
    bool plain_ = false;
    TestCertificates certificates_;
    std::optional<CertificateFiles> certificate_;
    std::unique_ptr<PamPasswordService> pam_;
    std::unique_ptr<XvncServer> server_; // last: stops before what it uses goes
};

} // namespace corvex::e2e
