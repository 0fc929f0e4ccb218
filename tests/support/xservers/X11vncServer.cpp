/*
 * Brings up x11vnc on a display of its own. Available checks for the three programs, and the
 * constructor hands Start to StartOnFreeDisplay, which retries with other displays and ports while
 * Start returns false. Start launches Xvfb and waits for its X socket, then launches x11vnc on
 * that display and waits for both the socket and the port. A failed step resets what it started,
 * so the next attempt begins with no leftover process. X11vncKind lets tests start this server
 * through the shared VncServerKind table.
 */
#include "xservers/X11vncServer.h"

namespace corvex::e2e {

bool X11vncServer::Available() {
    return IsInstalled("x11vnc") && IsInstalled("Xvfb") && IsInstalled("xwd");
}

X11vncServer::X11vncServer(const Options& options) {
    // The lambda captures options by reference, which holds because StartOnFreeDisplay calls it
    // only while the constructor runs.
    StartOnFreeDisplay([&](int display, int port) { return Start(options, display, port); });
}

bool X11vncServer::Start(const Options& options, int display, int port) {
    const std::string displayName = XDisplayName(display);
    std::vector<std::string> argv = {
        "x11vnc",     "-display", displayName, "-rfbport",  std::to_string(port),
        "-localhost", "-forever", "-shared",   "-norc",     "-quiet",
        "-noxdamage", "-nowf",    "-nowcr",    "-nocursor", "-noxfixes",
        "-noxrecord", "-nosel",   "-nobell"};
    if (options.password.empty()) {
        argv.push_back("-nopw");
    } else {
        // The plain password file for the probe is written before the hashed one; a nonzero
        // storepasswd status gives up this display and port.
        const std::string vncFile = ScratchPath("passwd");
        WriteProbePassword(options.password);
        if (RunToEnd({"x11vnc", "-storepasswd", options.password, vncFile}) != 0)
            return false;
        argv.insert(argv.end(), {"-rfbauth", vncFile});
    }
    xvfb_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"Xvfb", displayName, "-screen", "0",
                                 std::to_string(options.width) + "x" +
                                     std::to_string(options.height) + "x" +
                                     std::to_string(options.depth),
                                 "-nolisten", "tcp"},
        std::vector<std::string>{}, ScratchPath("xvfb.log"));
    // No port is passed, so only the X socket is awaited, since Xvfb opens no VNC port.
    if (!WaitUntilServing(*xvfb_, display)) {
        xvfb_.reset();
        return false;
    }
    x11vnc_ =
        std::make_unique<ChildProcess>(argv, std::vector<std::string>{}, ScratchPath("x11vnc.log"));
    if (WaitUntilServing(*x11vnc_, display, port))
        return true;
    x11vnc_.reset();
    xvfb_.reset();
    return false;
}

const VncServerKind X11vncKind = {
    "x11vnc", "x11vnc, Xvfb and xwd", &X11vncServer::Available,
    [](const VncTestServer::Options& options) -> std::unique_ptr<VncTestServer> {
        return std::make_unique<X11vncServer>(options);
    }};

} // namespace corvex::e2e
