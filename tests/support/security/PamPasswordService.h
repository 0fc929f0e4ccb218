#pragma once

#include "xservers/ChildProcess.h"

#include <string>

namespace corvex::e2e {

// A PAM service of the test's own that knows one user and checks that user's password
// against a password file the test owns (pam_pwdfile), so no system user is needed. Its
// file in /etc/pam.d has a name no other service can have and goes with the object.
class PamPasswordService {
public:
    // pam_pwdfile and openssl are installed and /etc/pam.d may be written.
    static bool Available();

    PamPasswordService(const std::string& user, const std::string& password);
    ~PamPasswordService();
    PamPasswordService(const PamPasswordService&) = delete;
    PamPasswordService& operator=(const PamPasswordService&) = delete;

    bool Ready() const { return !name_.empty(); }
    // The service name, for the server's PAM settings.
    const std::string& Name() const { return name_; }

private:
    bool WritePasswordFile(const std::string& user, const std::string& password);
    void WriteServiceFile();

    TempDir dir_;
    std::string serviceFile_;
    std::string name_;
};

} // namespace corvex::e2e
