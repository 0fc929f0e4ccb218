#pragma once

#include "ChildProcess.h"

#include <memory>
#include <string>

namespace corvex::e2e {

// A TigerVNC Xvnc server on a free display and a free loopback port, started for one test
// and stopped with it.
class XvncServer {
public:
    struct Options {
        int width = 800;
        int height = 600;
        int depth = 24;
        // Empty: security None; otherwise VncAuth with this password (in a file made with
        // vncpasswd -f).
        std::string password;
    };

    static bool Available();

    explicit XvncServer(const Options& options);
    bool Running() const { return display_ >= 0; }
    int Display() const { return display_; }
    std::string DisplayName() const { return ":" + std::to_string(display_); }
    int Port() const { return port_; }
    // A file holding the password for corvex-probe (empty without a password).
    const std::string& ProbePasswordFile() const { return probePasswordFile_; }

private:
    bool Start(const Options& options, int display);

    TempDir dir_;
    std::unique_ptr<ChildProcess> process_;
    int display_ = -1;
    int port_ = 0;
    std::string probePasswordFile_;
};

// Starts an X client on the server's display (e.g. xlogo); it ends with the object.
std::unique_ptr<ChildProcess> StartXClient(const XvncServer& server, std::vector<std::string> argv);

} // namespace corvex::e2e
