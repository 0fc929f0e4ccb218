#pragma once

#include "security/TestCertificates.h"
#include "xservers/ChildProcess.h"

#include <functional>
#include <memory>
#include <string>

namespace corvex::e2e {

// A VNC server with an X display of its own, on a free display number and a free loopback
// port, started for one test and stopped with it.
class VncTestServer {
public:
    struct Options {
        int width = 800;
        int height = 600;
        int depth = 24;
        // Empty: security None; otherwise VncAuth with this password.
        std::string password = {};
        // Listen on ::1 alone instead of the loopback addresses of both families (only
        // servers that offer it: Xvnc).
        bool ipv6Only = false;
        // Xvnc only, for the encrypted log-on: the security types offered as Xvnc names
        // them ("X509Vnc,TLSNone"; empty: None, or VncAuth with a password), the server's
        // certificate, the one user allowed to log on with a user name and the PAM service
        // that checks that user's password, and the desktop's name.
        // Initialized here: gcc warns of designated initializers that leave out a member
        // without an initializer of its own.
        std::string securityTypes = {};
        CertificateFiles certificate = {};
        std::string plainUser = {};
        std::string pamService = {};
        std::string desktopName = {};
        // Xvnc only: the longest clipboard text it takes and sends (0: Xvnc's own limit).
        int maxCutText = 0;
        // Xvnc only: keys that come with scan codes are pressed by those codes, so that the
        // server's own layout decides what they mean (by default Xvnc goes by the keysym).
        bool rawKeyboard = false;
        // Xvnc only: whether it takes the clients' requests for a new desktop size.
        bool acceptDesktopSize = true;
    };

    virtual ~VncTestServer() = default;
    VncTestServer(const VncTestServer&) = delete;
    VncTestServer& operator=(const VncTestServer&) = delete;

    bool Running() const { return display_ >= 0; }
    int Display() const { return display_; }
    std::string DisplayName() const;
    int Port() const { return port_; }
    // A file holding the password for corvex-probe (empty without a password).
    const std::string& ProbePasswordFile() const { return probePasswordFile_; }

protected:
    VncTestServer() = default;
    // Tries display numbers, spread over parallel test processes, each with a fresh free port,
    // until start(display, port) brings the server up.
    void StartOnFreeDisplay(const std::function<bool(int display, int port)>& start);
    // Writes the password where corvex-probe reads it; returns that file.
    const std::string& WriteProbePassword(const std::string& password);
    std::string ScratchPath(const std::string& name) const { return dir_.Path(name); }

private:
    TempDir dir_;
    int display_ = -1;
    int port_ = 0;
    std::string probePasswordFile_;
};

// Waits until the display's X socket exists and, with a port, the port accepts a connection
// (on ::1 when ipv6, else on 127.0.0.1); false when the process ends first (display or port
// taken after all) or it takes too long.
bool WaitUntilServing(ChildProcess& process, int display, int port = 0, bool ipv6 = false);

// ":N", the name X clients are given for display N.
std::string XDisplayName(int display);

// A TigerVNC Xvnc server.
class XvncServer : public VncTestServer {
public:
    static bool Available();

    explicit XvncServer(const Options& options);

    // Ends the server, as a server that goes away; its viewers lose their sessions.
    void Stop();
    // Starts it again on the same display and port; false when it does not come up.
    bool Restart();

private:
    bool Start(const Options& options, int display, int port);

    Options options_;
    std::unique_ptr<ChildProcess> process_;
};

// How a test starts a server of one kind and learns whether it is installed.
struct VncServerKind {
    const char* name;
    const char* programs; // what Available() looks for, for the skip message
    bool (*available)();
    std::unique_ptr<VncTestServer> (*start)(const VncTestServer::Options& options);
};

extern const VncServerKind XvncKind;

// Starts an X client on the server's display (e.g. xlogo); it ends with the object.
std::unique_ptr<ChildProcess> StartXClient(const VncTestServer& server,
                                           std::vector<std::string> argv);

} // namespace corvex::e2e
