#include "ProbeSupport.h"
#include "ScreenImage.h"
#include "socks/SocksTestPeers.h"
#include "xservers/ChildProcess.h"
#include "xservers/XvncServer.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace corvex::e2e {
namespace {

namespace peers = net::test;

#define REQUIRE_XVNC()                                                                             \
    if (!XvncServer::Available())                                                                  \
    GTEST_SKIP() << "Xvnc, vncpasswd or xwd is not installed (scripts/setup.sh installs them)"

// A way to the server through a peer the route starts: the probe's arguments and environment
// for it, and what the peer's side shows of a session that went through it.
class Route {
public:
    virtual ~Route() = default;
    virtual bool Up() const = 0;
    virtual std::vector<std::string> Args() const = 0;
    virtual std::vector<std::string> Env() const { return {}; }
    virtual std::string PeerLog() const { return {}; }
    // What the peer's log shows of a connection to the server's port; empty when the peer
    // keeps no such log.
    virtual std::string SessionMark(int /*serverPort*/) const { return {}; }
};

// microsocks, which wants a user name and password; the password needs escapes in a URL.
class MicrosocksRoute final : public Route {
public:
    static constexpr char User[] = "corvex";
    static constexpr char Password[] = "p@ss:w%rd";
    static constexpr char EscapedPassword[] = "p%40ss%3Aw%25rd";

    bool Up() const override { return proxy_.Port() != 0; }
    std::vector<std::string> Args() const override {
        return {"--proxy", std::string("socks5://") + User + ":" + EscapedPassword +
                               "@127.0.0.1:" + proxy_.PortText()};
    }

private:
    peers::Microsocks proxy_{User, Password};
};

// sshd's log line of a connection forwarded to the port.
std::string SshdMark(int serverPort) {
    return "target 127.0.0.1 port " + std::to_string(serverPort) + "\r\n";
}

// danted's log line of a connection passed on to the port.
std::string DantedMark(int serverPort) {
    return "127.0.0.1." + std::to_string(serverPort);
}

// A proxy without authentication (danted: SOCKS 4 and 5; ssh -D: 4A as well), at the SOCKS
// level the scheme names.
template <class Proxy> class PlainProxyRoute final : public Route {
public:
    using MarkOf = std::string (*)(int serverPort);
    PlainProxyRoute(std::string scheme, MarkOf mark) : scheme_(std::move(scheme)), mark_(mark) {}
    bool Up() const override { return proxy_.Port() != 0; }
    std::vector<std::string> Args() const override {
        return {"--proxy", scheme_ + "://127.0.0.1:" + proxy_.PortText()};
    }
    std::string PeerLog() const override { return proxy_.Log(); }
    std::string SessionMark(int serverPort) const override { return mark_(serverPort); }

private:
    std::string scheme_;
    MarkOf mark_;
    Proxy proxy_;
};

// --via through a private sshd: CORVEX_SSH names a script that runs ssh with the options
// for this sshd (port, key, no host key checks) and the probe's own arguments after them.
class SshRoute final : public Route {
public:
    SshRoute() {
        std::string script = "#!/bin/sh\nexec /usr/bin/ssh";
        for (const std::string& option : sshd_.SshOptions())
            script += " '" + option + "'";
        peers::WriteFile(Wrapper(), script + " \"$@\"\n");
        ::chmod(Wrapper().c_str(), 0755);
    }
    bool Up() const override { return sshd_.Port() != 0; }
    std::vector<std::string> Args() const override {
        return {"--via", peers::PrivateSshd::UserName() + "@127.0.0.1"};
    }
    std::vector<std::string> Env() const override { return {"CORVEX_SSH=" + Wrapper()}; }
    std::string PeerLog() const override { return sshd_.Log(); }
    std::string SessionMark(int serverPort) const override { return SshdMark(serverPort); }
    std::string Wrapper() const { return sshd_.File("ssh-wrapper"); }
    // Text that only the command lines of this route's ssh processes hold: its key file.
    std::string SshMark() const { return sshd_.SshOptions()[3]; }

private:
    peers::PrivateSshd sshd_;
};

// How many running processes have the text in their command line.
int ProcessesMentioning(const std::string& text) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::string cmdline = ReadFile(entry.path().string() + "/cmdline");
        std::replace(cmdline.begin(), cmdline.end(), '\0', ' ');
        if (cmdline.find(text) != std::string::npos)
            ++count;
    }
    return count;
}

struct RouteCase {
    const char* name;
    std::function<std::unique_ptr<Route>()> route;
};

void PrintTo(const RouteCase& c, std::ostream* out) {
    *out << c.name;
}

class ProbeThroughRoute : public ::testing::TestWithParam<RouteCase> {};

TEST_P(ProbeThroughRoute, FrameEqualsTheServersScreen) {
    REQUIRE_XVNC();
    const auto route = GetParam().route();
    ASSERT_TRUE(route->Up()) << route->PeerLog();
    XvncServer server({.width = 640, .height = 480, .depth = 24, .password = "Thr0ugh it"});
    ASSERT_TRUE(server.Running());
    TempDir dir;
    ASSERT_EQ(RunToEnd({"sh", "-c",
                        "vncpasswd -f < '" + server.ProbePasswordFile() + "' > '" +
                            dir.Path("passwd") + "'"}),
              0);
    const auto window = ShowColouredWindow(server, dir, "300x200+40+50", "#3366cc", "#ff8800");

    std::vector<std::string> args = route->Args();
    args.insert(args.end(),
                {"--passwd", dir.Path("passwd"), "--encoding", "hextile", "--timeout", "60",
                 "--out", dir.Path("frame.ppm"), "127.0.0.1::" + std::to_string(server.Port())});
    const ProbeRun run = RunProbe(dir, args, route->Env());
    ASSERT_EQ(run.exitCode, 0) << run.log << route->PeerLog();
    EXPECT_NE(run.log.find("Logon Success!"), std::string::npos) << run.log;
    const std::string mark = route->SessionMark(server.Port());
    EXPECT_NE(route->PeerLog().find(mark), std::string::npos)
        << "the peer did not see the session: " << route->PeerLog();

    const auto frame = ReadPpm(dir.Path("frame.ppm"));
    const auto screen = CaptureScreen(server.DisplayName(), dir.Path("screen.xwd"));
    ASSERT_TRUE(frame);
    ASSERT_TRUE(screen);
    const Difference d = Compare(*frame, *screen);
    EXPECT_EQ(d.count, 0) << "first difference at " << d.firstX << "," << d.firstY;
}

INSTANTIATE_TEST_SUITE_P(
    Routes, ProbeThroughRoute,
    ::testing::Values(
        RouteCase{"socks5_microsocks_login", [] { return std::make_unique<MicrosocksRoute>(); }},
        RouteCase{"socks4a_ssh_dynamic_forward",
                  [] {
                      return std::make_unique<PlainProxyRoute<peers::SshDynamicForward>>("socks4a",
                                                                                         SshdMark);
                  }},
        RouteCase{
            "socks4_danted",
            [] { return std::make_unique<PlainProxyRoute<peers::Danted>>("socks4", DantedMark); }},
        RouteCase{"via_ssh", [] { return std::make_unique<SshRoute>(); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProbeViaSsh, SshIsGoneWhenTheProbeEnds) {
    REQUIRE_XVNC();
    SshRoute route;
    ASSERT_TRUE(route.Up()) << route.PeerLog();
    XvncServer server({.width = 320, .height = 240, .depth = 24, .password = ""});
    ASSERT_TRUE(server.Running());
    TempDir dir;
    std::vector<std::string> args = route.Args();
    args.insert(args.end(), {"--timeout", "60", "--out", dir.Path("frame.ppm"),
                             "127.0.0.1::" + std::to_string(server.Port())});
    const ProbeRun run = RunProbe(dir, args, route.Env());
    ASSERT_EQ(run.exitCode, 0) << run.log << route.PeerLog();
    EXPECT_NE(route.PeerLog().find(route.SessionMark(server.Port())), std::string::npos)
        << route.PeerLog();
    EXPECT_EQ(ProcessesMentioning(route.SshMark()), 0) << "ssh still runs";
}

TEST(ProbeViaSsh, SshFailingIsToldInOneLine) {
    TempDir dir;
    // ssh that gives up at once, as it does when the log-on is refused.
    const std::string ssh = dir.Path("ssh");
    peers::WriteFile(ssh, "#!/bin/sh\necho 'Permission denied (publickey).' >&2\nexit 255\n");
    ::chmod(ssh.c_str(), 0755);
    const ProbeRun run = RunProbe(
        dir, {"--via", "nobody@gateway.invalid", "--out", dir.Path("frame.ppm"), "127.0.0.1::1"},
        {"CORVEX_SSH=" + ssh});
    EXPECT_EQ(run.exitCode, 1) << run.log;
    EXPECT_NE(run.log.find("corvex-probe: ssh to nobody@gateway.invalid ended (exit status 255) "
                           "before the tunnel was open\n"),
              std::string::npos)
        << run.log;
}

TEST(ProbeThroughProxy, WrongProxyPasswordFailsAndIsNeverPrinted) {
    REQUIRE_XVNC();
    const std::string right = "Rk4-right";
    const std::string wrong = "Wq8-wrong";
    peers::Microsocks proxy("corvex", right);
    ASSERT_NE(proxy.Port(), 0);
    XvncServer server({.width = 320, .height = 240, .depth = 24, .password = ""});
    ASSERT_TRUE(server.Running());
    TempDir dir;
    const ProbeRun run = RunProbe(
        dir, {"--proxy", "socks5://corvex:" + wrong + "@127.0.0.1:" + proxy.PortText(), "--timeout",
              "30", "--out", dir.Path("frame.ppm"), "127.0.0.1::" + std::to_string(server.Port())});
    EXPECT_EQ(run.exitCode, 1) << run.log;
    EXPECT_EQ(run.log.find(wrong), std::string::npos) << "the proxy password was printed";
    EXPECT_EQ(run.log.find(right), std::string::npos);
}

} // namespace
} // namespace corvex::e2e
