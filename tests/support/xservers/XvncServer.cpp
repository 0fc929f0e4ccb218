/*
 * Shared machinery for VNC test servers, plus the TigerVNC Xvnc server. StartOnFreeDisplay picks
 * display numbers and loopback ports and calls a subclass's start function until one comes up,
 * then records that pair. WaitUntilServing is the readiness check each start uses: it polls the X
 * socket and the TCP port while watching for the child's exit. XvncServer builds the Xvnc command
 * line from Options and keeps those options so that Restart can bring the server back on the
 * recorded display and port. StartXClient runs X programs against a started server's display.
 */
#include "xservers/XvncServer.h"

#include <arpa/inet.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace corvex::e2e {

namespace {

// A loopback port nobody listens on right now.
int FreePort() {
    // Binding to port 0 lets the kernel choose a free port, which getsockname reads back; closing
    // the socket frees the port for the server, and 0 comes back when bind or getsockname fails.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    close(fd);
    return port;
}

bool Accepts(int port, bool ipv6) {
    // Tries one connection to the loopback address of the chosen family; success means something
    // listens on the port. The socket is closed either way.
    const int fd = socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
    bool ok = false;
    if (ipv6) {
        sockaddr_in6 addr{};
        addr.sin6_family = AF_INET6;
        addr.sin6_addr = in6addr_loopback;
        addr.sin6_port = htons(static_cast<std::uint16_t>(port));
        ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    } else {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<std::uint16_t>(port));
        ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    close(fd);
    return ok;
}

std::string XSocket(int display) {
    return "/tmp/.X11-unix/X" + std::to_string(display);
}

bool DisplayInUse(int display) {
    return std::filesystem::exists("/tmp/.X" + std::to_string(display) + "-lock") ||
           std::filesystem::exists(XSocket(display));
}

} // namespace

void VncTestServer::StartOnFreeDisplay(const std::function<bool(int display, int port)>& start) {
    // Spread parallel test processes over the display numbers; the X server's own lock file
    // settles any remaining race.
    const int first = 100 + static_cast<int>(getpid() % 400);
    // Worked example: pid 1003 gives first 303, so the displays tried are 303, 310, 317 and so on
    // up to 597, then 104. Stride 7 is coprime with 500, so the 200 attempts cover 200 distinct
    // displays in 100..599. Each attempt asks for a fresh free port.
    for (int attempt = 0; attempt < 200 && display_ < 0; ++attempt) {
        const int display = 100 + (first - 100 + attempt * 7) % 500;
        const int port = FreePort();
        // display_ is set only here, which both ends the loop and makes Running true.
        if (!DisplayInUse(display) && start(display, port)) {
            display_ = display;
            port_ = port;
        }
    }
}

// The name in the server's folder is fixed, so a second call overwrites the same file, and the
// returned reference is to the member.
const std::string& VncTestServer::WriteProbePassword(const std::string& password) {
    probePasswordFile_ = dir_.Path("password.txt");
    std::ofstream(probePasswordFile_) << password << "\n";
    return probePasswordFile_;
}

std::string XDisplayName(int display) {
    // Appended, not added to a literal: gcc 12 warns of an overlap that cannot happen there.
    std::string name = ":";
    name += std::to_string(display);
    return name;
}

std::string VncTestServer::DisplayName() const {
    return XDisplayName(display_);
}

bool WaitUntilServing(ChildProcess& process, int display, int port, bool ipv6) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        // An ended child means its display or port was taken, so this returns at once instead of
        // waiting out the 30 seconds.
        if (process.Poll())
            return false;
        if (std::filesystem::exists(XSocket(display)) && (port == 0 || Accepts(port, ipv6)))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

bool XvncServer::Available() {
    return IsInstalled("Xvnc") && IsInstalled("vncpasswd") && IsInstalled("xwd");
}

XvncServer::XvncServer(const Options& options) : options_(options) {
    StartOnFreeDisplay([&](int display, int port) { return Start(options, display, port); });
}

void XvncServer::Stop() {
    process_.reset();
}

bool XvncServer::Restart() {
    // Reuses the stored options and the display and port recorded by StartOnFreeDisplay, so it
    // needs a server that came up once; Start writes the password files again and replaces
    // process_.
    return Start(options_, Display(), Port());
}

bool XvncServer::Start(const Options& options, int display, int port) {
    std::vector<std::string> argv = {
        "Xvnc",       XDisplayName(display),
        "-geometry",  std::to_string(options.width) + "x" + std::to_string(options.height),
        "-depth",     std::to_string(options.depth),
        "-rfbport",   std::to_string(port),
        "-localhost", "-nolisten",
        "tcp",        "-AlwaysShared"};
    if (!options.password.empty()) {
        const std::string& plain = WriteProbePassword(options.password);
        const std::string vncFile = ScratchPath("passwd");
        // vncpasswd -f reads the plain password from the probe's file on standard input, and the
        // shell redirects its output into the server's password file; a nonzero exit abandons this
        // display.
        if (RunToEnd({"sh", "-c", "vncpasswd -f < '" + plain + "' > '" + vncFile + "'"}) != 0)
            return false;
        argv.insert(argv.end(), {"-PasswordFile", vncFile});
    }
    // Explicit securityTypes win; otherwise it is None without a password and VncAuth with one.
    // For example, a password "x" with no types gives -SecurityTypes VncAuth.
    const std::string securityTypes = !options.securityTypes.empty() ? options.securityTypes
                                      : options.password.empty()     ? "None"
                                                                     : "VncAuth";
    argv.insert(argv.end(), {"-SecurityTypes", securityTypes});
    if (!options.certificate.certificate.empty()) {
        argv.insert(argv.end(), {"-X509Cert", options.certificate.certificate, "-X509Key",
                                 options.certificate.key});
    }
    if (!options.plainUser.empty()) {
        argv.insert(argv.end(),
                    {"-PlainUsers", options.plainUser, "-PAMService", options.pamService});
    }
    // Size requests are passed as a flag only when they are to be refused.
    if (!options.acceptDesktopSize) {
        argv.insert(argv.end(), {"-AcceptSetDesktopSize=0"});
    }
    if (!options.desktopName.empty()) {
        argv.insert(argv.end(), {"-desktop", options.desktopName});
    }
    if (options.maxCutText > 0) {
        argv.insert(argv.end(), {"-MaxCutText", std::to_string(options.maxCutText)});
    }
    // The same ipv6Only flag makes WaitUntilServing probe the port on ::1.
    if (options.ipv6Only) {
        argv.insert(argv.end(), {"-interface", "::1"});
    }
    if (options.rawKeyboard) {
        argv.emplace_back("-RawKeyboard=1");
    }
    process_ =
        std::make_unique<ChildProcess>(argv, std::vector<std::string>{}, ScratchPath("xvnc.log"));
    if (WaitUntilServing(*process_, display, port, options.ipv6Only))
        return true;
    process_.reset();
    return false;
}

const VncServerKind XvncKind = {
    "Xvnc", "Xvnc, vncpasswd and xwd", &XvncServer::Available,
    [](const VncTestServer::Options& options) -> std::unique_ptr<VncTestServer> {
        return std::make_unique<XvncServer>(options);
    }};

std::unique_ptr<ChildProcess> StartXClient(const VncTestServer& server,
                                           std::vector<std::string> argv) {
    // The flags go in after argv[0], so argv must not be empty; e.g. {"xlogo"} becomes {"xlogo",
    // "-display", ":303"}. argv is taken by value, so the caller's vector stays as it was.
    argv.insert(argv.begin() + 1, {"-display", server.DisplayName()});
    return std::make_unique<ChildProcess>(argv);
}

} // namespace corvex::e2e
