/*
 * End-to-end tests of the probe program, each run through RunProbe in a fresh TempDir and judged
 * by its exit code and log. Parameterised cases start Xvnc or x11vnc with a two-coloured window,
 * run the probe with a codec, depth, 8-bit and password choice, and compare the saved PPM frame
 * with a capture of the server's screen. Other tests cover a wrong password and one from the
 * environment, IPv6 addresses, a memory budget at 1920 × 1080, a refused and a silent connection,
 * a scripted server that ends the session right after the awaited update, and command-line
 * mistakes. The expected exit codes are 0 with a frame, 1 for connection or log-on failures, and 2
 * with "usage:" for bad arguments.
 */
#include "ProbeSupport.h"
#include "ScreenImage.h"
#include "xservers/ChildProcess.h"
#include "xservers/X11vncServer.h"
#include "xservers/XvncServer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <regex>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace corvex::e2e {
namespace {

// Skips the calling test when XvncServer reports its programs missing; written as the first
// statement of a test body.
#define REQUIRE_XVNC()                                                                             \
    if (!XvncServer::Available())                                                                  \
    GTEST_SKIP() << "Xvnc, vncpasswd or xwd is not installed (scripts/setup.sh installs them)"

// One probe run: which server kind must be installed and is started, its password (empty means no
// --password-file is passed), the name given to --codec, the server's depth, and whether --8bit is
// passed, which also loosens the comparison.
struct Case {
    const char* name;
    const VncServerKind* server;
    std::string password;
    const char* codec;
    int depth;
    bool eightBit;
};

// Test output names the case only (never its password).
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class ProbeFirstUpdateTest : public ::testing::TestWithParam<Case> {};

TEST_P(ProbeFirstUpdateTest, FrameEqualsTheServersScreen) {
    const Case& c = GetParam();
    // Each case skips on its own, so x11vnc cases still run where Xvnc is missing, and the
    // reverse.
    if (!c.server->available())
        GTEST_SKIP() << c.server->programs << " are needed (scripts/setup.sh installs them)";
    const auto started =
        c.server->start({.width = 640, .height = 480, .depth = c.depth, .password = c.password});
    const VncTestServer& server = *started;
    ASSERT_TRUE(server.Running());
    TempDir dir;
    // A window in two colours gives every codec more than one colour to carry; window is held
    // until the test ends.
    const auto window = ShowColouredWindow(server, dir, "300x200+40+50", "#3366cc", "#ff8800");

    std::vector<std::string> args = {"--codec", c.codec, "--timeout",
                                     "60",      "--out", dir.Path("frame.ppm")};
    if (c.eightBit)
        args.push_back("--8bit");
    // The password reaches the probe only through a file, never as an argument, and the log is
    // then checked not to contain it.
    if (!c.password.empty())
        args.insert(args.end(), {"--password-file", server.ProbePasswordFile()});
    args.insert(args.end(), {"127.0.0.1", std::to_string(server.Port())});
    const ProbeRun run = RunProbe(dir, args);
    ASSERT_EQ(run.exitCode, 0) << run.log;
    // With no password, the log must say that no authentication was needed; with one, that the
    // log-on succeeded.
    EXPECT_NE(run.log.find(c.password.empty() ? "no authentication is needed" : "Logon Success!"),
              std::string::npos)
        << run.log;
    if (!c.password.empty()) {
        EXPECT_EQ(run.log.find(c.password), std::string::npos) << "the password was printed";
    }

    const auto frame = ReadPpm(dir.Path("frame.ppm"));
    const auto screen = CaptureScreen(server.DisplayName(), dir.Path("screen.xwd"));
    ASSERT_TRUE(frame);
    ASSERT_TRUE(screen);
    // 8-bit colour: within one step of the 3-3-2 quantisation.
    const Difference d =
        c.eightBit ? Compare(*frame, *screen, 37, 37, 85) : Compare(*frame, *screen);
    EXPECT_EQ(d.count, 0) << "first difference at " << d.firstX << "," << d.firstY;
    if (c.eightBit) { // and not simply equal: the colours really went through 8 bits
        EXPECT_NE(Compare(*frame, *screen).count, 0);
    }
}

// Xvnc cases cross raw, copyrect, hextile, rre, zrle and tight with depth 16 or 24, 8-bit colour,
// no password, and passwords shorter and longer than eight characters. The 8-bit cases start a
// depth-24 server and ask for the reduction with --8bit.
INSTANTIATE_TEST_SUITE_P(
    Xvnc, ProbeFirstUpdateTest,
    ::testing::Values(Case{"none_raw_24", &XvncKind, "", "raw", 24, false},
                      Case{"none_copyrect_24", &XvncKind, "", "copyrect", 24, false},
                      Case{"vncauth_raw_16", &XvncKind, "Pa55 w0rd", "raw", 16, false},
                      Case{"vncauth_copyrect_24", &XvncKind, "longer than eight", "copyrect", 24,
                           false},
                      Case{"none_raw_8bit", &XvncKind, "", "raw", 24, true},
                      Case{"vncauth_copyrect_8bit", &XvncKind, "Pa55 w0rd", "copyrect", 24, true},
                      Case{"none_hextile_24", &XvncKind, "", "hextile", 24, false},
                      Case{"vncauth_hextile_16", &XvncKind, "Pa55 w0rd", "hextile", 16, false},
                      Case{"vncauth_rre_24", &XvncKind, "longer than eight", "rre", 24, false},
                      Case{"none_rre_16", &XvncKind, "", "rre", 16, false},
                      Case{"none_hextile_8bit", &XvncKind, "", "hextile", 24, true},
                      Case{"vncauth_rre_8bit", &XvncKind, "Pa55 w0rd", "rre", 24, true},
                      Case{"none_zrle_24", &XvncKind, "", "zrle", 24, false},
                      Case{"vncauth_zrle_16", &XvncKind, "Pa55 w0rd", "zrle", 16, false},
                      Case{"none_zrle_8bit", &XvncKind, "", "zrle", 24, true},
                      Case{"none_tight_24", &XvncKind, "", "tight", 24, false},
                      Case{"vncauth_tight_16", &XvncKind, "Pa55 w0rd", "tight", 16, false},
                      Case{"none_tight_8bit", &XvncKind, "", "tight", 24, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The x11vnc cases add corre, leave out copyrect, and likewise run at depth 24 or 16, or at 24
// with --8bit.
INSTANTIATE_TEST_SUITE_P(
    X11vnc, ProbeFirstUpdateTest,
    ::testing::Values(Case{"none_corre_24", &X11vncKind, "", "corre", 24, false},
                      Case{"vncauth_hextile_24", &X11vncKind, "Pa55 w0rd", "hextile", 24, false},
                      Case{"none_rre_24", &X11vncKind, "", "rre", 24, false},
                      Case{"vncauth_raw_24", &X11vncKind, "longer than eight", "raw", 24, false},
                      Case{"none_corre_16", &X11vncKind, "", "corre", 16, false},
                      Case{"vncauth_corre_8bit", &X11vncKind, "Pa55 w0rd", "corre", 24, true},
                      Case{"none_hextile_8bit", &X11vncKind, "", "hextile", 24, true},
                      Case{"vncauth_zrle_24", &X11vncKind, "Pa55 w0rd", "zrle", 24, false},
                      Case{"none_zrle_16", &X11vncKind, "", "zrle", 16, false},
                      Case{"none_zrle_8bit", &X11vncKind, "", "zrle", 24, true},
                      Case{"none_tight_24", &X11vncKind, "", "tight", 24, false},
                      Case{"vncauth_tight_16", &X11vncKind, "Pa55 w0rd", "tight", 16, false},
                      Case{"none_tight_8bit", &X11vncKind, "", "tight", 24, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProbeE2ETest, WrongPasswordFailsAndIsNeverPrinted) {
    REQUIRE_XVNC();
    XvncServer server({.password = "right one"});
    ASSERT_TRUE(server.Running());
    TempDir dir;
    // A distinctive string, so finding it anywhere in the log can only mean it was printed; it
    // reaches the probe through VNC_PASSWORD.
    const std::string wrong = "Zq9-wrong-Xy";
    const ProbeRun run = RunProbe(dir,
                                  {"--timeout", "60", "--out", dir.Path("frame.ppm"), "127.0.0.1",
                                   std::to_string(server.Port())},
                                  {"VNC_PASSWORD=" + wrong});
    EXPECT_EQ(run.exitCode, 1) << run.log;
    EXPECT_NE(run.log.find("Logon Fail!"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find(wrong), std::string::npos) << "the password was printed";
}

// An Xvnc that listens on ::1 alone, reached as [::1]::PORT and [::1]:DISPLAY.
TEST(ProbeE2ETest, AnIpv6AddressReachesAServerOnTheIpv6LoopbackAlone) {
    REQUIRE_XVNC();
    XvncServer server({.password = {}, .ipv6Only = true});
    ASSERT_TRUE(server.Running());
    // Two address forms. The first is host, two colons and a port. The second is host, one colon
    // and a display number, which is the port minus 5900, so port 5901 gives [::1]:1. That form is
    // only tried when the port is at least 5900, so the display number is never negative.
    std::vector<std::string> addresses = {"[::1]::" + std::to_string(server.Port())};
    if (server.Port() >= 5900) {
        addresses.push_back("[::1]:" + std::to_string(server.Port() - 5900));
    }
    for (const std::string& address : addresses) {
        SCOPED_TRACE(address);
        TempDir dir;
        const ProbeRun run =
            RunProbe(dir, {"--timeout", "60", "--out", dir.Path("frame.ppm"), address});
        EXPECT_EQ(run.exitCode, 0) << run.log;
    }
}

TEST(ProbeE2ETest, PasswordFromTheEnvironment) {
    REQUIRE_XVNC();
    XvncServer server({.password = "from env"});
    ASSERT_TRUE(server.Running());
    TempDir dir;
    const ProbeRun run =
        RunProbe(dir,
                 {"--codec", "raw", "--timeout", "60", "--out", dir.Path("frame.ppm"), "127.0.0.1",
                  std::to_string(server.Port())},
                 {"VNC_PASSWORD=from env"});
    EXPECT_EQ(run.exitCode, 0) << run.log;
    EXPECT_NE(run.log.find("Logon Success!"), std::string::npos) << run.log;
}

TEST(ProbeE2ETest, FullHdSessionStaysWithinItsMemoryBudget) {
    REQUIRE_XVNC();
    XvncServer server({.width = 1920, .height = 1080, .depth = 24, .password = ""});
    ASSERT_TRUE(server.Running());
    TempDir dir;
    const auto window = ShowColouredWindow(server, dir, "900x700+100+100", "#3366cc", "#ff8800");
    // The sanitizer's quarantine would keep freed blocks resident; let them go at once.
    const ProbeRun run =
        RunProbe(dir,
                 {"--codec", "raw", "--stats", "--timeout", "60", "--out", dir.Path("frame.ppm"),
                  "127.0.0.1", std::to_string(server.Port())},
                 {"ASAN_OPTIONS=quarantine_size_mb=0"});
    ASSERT_EQ(run.exitCode, 0) << run.log;
    std::smatch m;
    // The --stats line gives peak memory growth after start-up in kB, possibly negative, and it
    // must stay under 40 × 1024 kB. For scale, one 1920 × 1080 frame at 4 bytes a pixel is 8 294
    // 400 bytes, exactly 8100 kB.
    ASSERT_TRUE(std::regex_search(run.log, m, std::regex("beyond start-up: peak (-?\\d+) kB")))
        << run.log;
    EXPECT_LT(std::stol(m[1]), 40 * 1024) << run.log;
}

// A TCP socket bound to a free loopback port, listening when asked; fd is -1 on failure.
struct LoopbackSocket {
    int fd = -1;
    int port = 0;
};

LoopbackSocket BindLoopback(bool listening) {
    // Aggregate initialisation: fd takes the new socket and port stays 0 until getsockname
    // succeeds.
    LoopbackSocket bound{socket(AF_INET, SOCK_STREAM, 0)};
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (bound.fd < 0 || bind(bound.fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        (listening && listen(bound.fd, 1) != 0) ||
        getsockname(bound.fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        if (bound.fd >= 0)
            close(bound.fd);
        return {};
    }
    bound.port = ntohs(addr.sin_port);
    return bound;
}

TEST(ProbeE2ETest, RefusedConnection) {
    TempDir dir;
    const LoopbackSocket bound = BindLoopback(false); // not listening: connects are refused
    ASSERT_GE(bound.fd, 0);
    const ProbeRun run =
        RunProbe(dir, {"--out", dir.Path("frame.ppm"), "127.0.0.1", std::to_string(bound.port)});
    close(bound.fd);
    EXPECT_EQ(run.exitCode, 1) << run.log;
    // The probe must report the refusal with this exact connect-error text and number.
    EXPECT_NE(run.log.find("Connect Error!Error Number:10061"), std::string::npos) << run.log;
}

TEST(ProbeE2ETest, SilentServerTimesOut) {
    TempDir dir;
    // The kernel completes the connect; nobody ever speaks.
    const LoopbackSocket listener = BindLoopback(true);
    ASSERT_GE(listener.fd, 0);
    // A one-second timeout keeps the test short; the listener accepts nothing, so the probe can
    // only give up and log "Timeout".
    const ProbeRun run = RunProbe(dir, {"--timeout", "1", "--out", dir.Path("frame.ppm"),
                                        "127.0.0.1", std::to_string(listener.port)});
    close(listener.fd);
    EXPECT_EQ(run.exitCode, 1) << run.log;
    EXPECT_NE(run.log.find("Timeout"), std::string::npos) << run.log;
}

// A server that logs on without authentication, sends one 2 x 1 update (red, blue) and
// then what the case says in the same write: the session ends in the loop pass that
// completed the update the probe waits for.
TEST(ProbeE2ETest, SessionEndingWithTheAwaitedUpdateStillGivesItsFrame) {
    // Appended to the update when the server does not close: a message-type byte the probe does
    // not know, which ends the session in the same read as the update.
    const std::vector<std::uint8_t> unknownMessage = {0xFF};
    for (const bool closeAfter : {false, true}) {
        SCOPED_TRACE(closeAfter ? "server closes" : "unknown message type");
        TempDir dir;
        const LoopbackSocket listening = BindLoopback(true);
        ASSERT_GE(listening.fd, 0);
        const int listener = listening.fd;
        // The thread plays a scripted server on the first accepted connection. It is joined before
        // the listener is closed, so accept never sees a closed descriptor.
        std::thread server([&] {
            const int conn = accept(listener, nullptr, nullptr);
            if (conn < 0)
                return;
            // The version message "RFB 003.003\n", then security type 1 (None) as a 32-bit
            // big-endian number; in version 3.3 the server chooses the security type alone.
            std::vector<std::uint8_t> script = {'R', 'F', 'B', ' ',  '0', '0', '3', '.',
                                                '0', '0', '3', '\n', 0,   0,   0,   1};
            // ServerInit: 2 x 1, 32 bits, depth 24, little-endian true colour, red at 16.
            const std::vector<std::uint8_t> init = {0, 2,   0,  1, 32, 24, 0, 1, 0, 255, 0, 255,
                                                    0, 255, 16, 8, 0,  0,  0, 0, 0, 0,   0, 0};
            script.insert(script.end(), init.begin(), init.end());
            write(conn, script.data(), script.size());
            std::uint8_t discard[64];
            // Blocks until the client has sent something; what it sent is not checked, this only
            // keeps the update from going out before the client has replied.
            read(conn, discard, sizeof discard); // the client's version, ClientInit, ...
            // A FramebufferUpdate: type 0, padding, one rectangle at (0, 0) of 2 × 1 with encoding
            // 0 (raw), then two little-endian 32-bit pixels. 00 00 FF 00 is 0x00FF0000, which
            // gives red 255 at shift 16; FF 00 00 00 is 0x000000FF, which gives blue 255 at shift
            // 0.
            std::vector<std::uint8_t> update = {0, 0, 0, 1, 0, 0, 0,    0, 0,    2, 0, 1,
                                                0, 0, 0, 0, 0, 0, 0xFF, 0, 0xFF, 0, 0, 0};
            if (!closeAfter)
                update.insert(update.end(), unknownMessage.begin(), unknownMessage.end());
            write(conn, update.data(), update.size());
            // Half-closes after the update, so the probe sees end-of-stream while this side can
            // still read what it sends.
            if (closeAfter)
                shutdown(conn, SHUT_WR);
            // Whatever the probe still sends is read, so that the close is orderly.
            const timeval limit{20, 0};
            // Each read is limited to 20 s, so the loop ends even if the probe never closes its
            // side.
            setsockopt(conn, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            while (read(conn, discard, sizeof discard) > 0) {
            }
            close(conn);
        });
        const ProbeRun run = RunProbe(dir, {"--timeout", "20", "--out", dir.Path("frame.ppm"),
                                            "127.0.0.1", std::to_string(listening.port)});
        server.join();
        close(listener);
        EXPECT_EQ(run.exitCode, 0) << run.log;
        const auto frame = ReadPpm(dir.Path("frame.ppm"));
        ASSERT_TRUE(frame) << run.log;
        ASSERT_EQ(frame->width, 2);
        // Frame colours hold red in the low byte, so red reads 0x0000FF and blue 0xFF0000.
        EXPECT_EQ(frame->At(0, 0), 0x0000FFu); // red
        EXPECT_EQ(frame->At(1, 0), 0xFF0000u); // blue
    }
}

// Each command line must end with code 2 and print "usage:". The four cases are: no --out; no
// port; the codec name zlib; and --password given as an argument.
TEST(ProbeE2ETest, CommandLineMistakes) {
    TempDir dir;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"127.0.0.1", "5900"},
          std::vector<std::string>{"--out", dir.Path("f.ppm"), "127.0.0.1"},
          std::vector<std::string>{"--codec", "zlib", "--out", dir.Path("f.ppm"), "h", "1"},
          std::vector<std::string>{"--password", "x", "--out", dir.Path("f.ppm"), "h", "1"}}) {
        const ProbeRun run = RunProbe(dir, args);
        EXPECT_EQ(run.exitCode, 2) << run.log;
        EXPECT_NE(run.log.find("usage:"), std::string::npos) << run.log;
    }
}

} // namespace
} // namespace corvex::e2e
