/*
 * Starts a TigerVNC Xvnc server for one test on a free display number and loopback port, and waits
 * until both its X socket and its VNC port answer. The constructor tries display numbers in turn,
 * calling Start for each one that shows no lock file or socket. Start picks a port, writes a
 * password file when one is asked for, launches Xvnc, and polls until the server is ready, exits
 * or times out. StartXClient runs a program against the display.
 */
#include "XvncServer.h"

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
    // Binding port 0 lets the kernel choose an unused port, which is read back before the socket
    // closes; if the socket calls fail, the result is 0.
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

// True when a TCP connect to the loopback port succeeds, that is, when something listens there.
bool Accepts(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return ok;
}

// A lock file or socket left by an X server on that number means the display is taken.
bool DisplayInUse(int display) {
    const std::string n = std::to_string(display);
    return std::filesystem::exists("/tmp/.X" + n + "-lock") ||
           std::filesystem::exists("/tmp/.X11-unix/X" + n);
}

// Asks the shell whether the program is found on PATH.
bool OnPath(const std::string& program) {
    return RunToEnd({"sh", "-c", "command -v " + program}) == 0;
}

} // namespace

bool XvncServer::Available() {
    return OnPath("Xvnc") && OnPath("vncpasswd") && OnPath("xwd");
}

XvncServer::XvncServer(const Options& options) {
    // Spread parallel test processes over the display numbers; Xvnc's own lock file
    // settles any remaining race.
    const int first = 100 + static_cast<int>(getpid() % 400);
    // At most 200 tries, stopping at the first display that starts; display_ stays -1 when none
    // does.
    for (int attempt = 0; attempt < 200 && display_ < 0; ++attempt) {
        // Steps of 7 through the 500 numbers from 100 to 599, with wrap-around; since 7 and 500
        // share no factor, no number repeats. For pid 1234, first is 134, then 141, 148 and so on;
        // try 67 gives (34+469)%500 = 3, which is display 103.
        const int display = 100 + (first - 100 + attempt * 7) % 500;
        if (!DisplayInUse(display) && Start(options, display))
            display_ = display;
    }
}

bool XvncServer::Start(const Options& options, int display) {
    port_ = FreePort();
    std::vector<std::string> argv = {
        "Xvnc",       ":" + std::to_string(display),
        "-geometry",  std::to_string(options.width) + "x" + std::to_string(options.height),
        "-depth",     std::to_string(options.depth),
        "-rfbport",   std::to_string(port_),
        "-localhost", "-nolisten",
        "tcp",        "-AlwaysShared"};
    // Without a password, security type None is used. With one, Xvnc needs a file that vncpasswd
    // -f makes from the plain text, and the plain file is kept for the probe.
    if (options.password.empty()) {
        argv.insert(argv.end(), {"-SecurityTypes", "None"});
    } else {
        const std::string plain = dir_.Path("password.txt");
        const std::string vncFile = dir_.Path("passwd");
        std::ofstream(plain) << options.password << "\n";
        if (RunToEnd({"sh", "-c", "vncpasswd -f < '" + plain + "' > '" + vncFile + "'"}) != 0)
            return false;
        probePasswordFile_ = plain;
        argv.insert(argv.end(), {"-SecurityTypes", "VncAuth", "-PasswordFile", vncFile});
    }
    process_ =
        std::make_unique<ChildProcess>(argv, std::vector<std::string>{}, dir_.Path("xvnc.log"));
    // Ready once the X socket exists and the VNC port accepts; if the process exits first, the
    // wait ends early.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    const std::string xSocket = "/tmp/.X11-unix/X" + std::to_string(display);
    while (std::chrono::steady_clock::now() < deadline) {
        if (process_->Poll())
            break; // display taken after all, or the port
        if (std::filesystem::exists(xSocket) && Accepts(port_))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Drops the process so the constructor can try the next display.
    process_.reset();
    return false;
}

std::unique_ptr<ChildProcess> StartXClient(const XvncServer& server,
                                           std::vector<std::string> argv) {
    // Inserted after the program name, so -display comes before the caller's own arguments.
    argv.insert(argv.begin() + 1, {"-display", server.DisplayName()});
    return std::make_unique<ChildProcess>(argv);
}

} // namespace corvex::e2e
