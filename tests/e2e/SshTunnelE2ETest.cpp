#include "socks/SocksTestPeers.h"
#include "xservers/ChildProcess.h"
#include "xservers/XvncServer.h"

#include <csignal>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace corvex::e2e {
namespace {

namespace peers = net::test;
using namespace std::chrono_literals;

// Generous: only a broken program keeps a test waiting this long.
constexpr auto Patience = 30s;

std::string Program(const std::string& name) {
    return std::string(CORVEX_BIN_DIR) + "/" + name;
}

void WriteScript(const std::string& path, const std::string& text) {
    peers::WriteFile(path, text);
    ::chmod(path.c_str(), 0755);
}

// Waits until the test holds or the patience runs out; returns whether it held.
bool WaitFor(const std::function<bool()>& holds) {
    const auto end = std::chrono::steady_clock::now() + Patience;
    while (!holds()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

// The words of a file that a stand-in ssh wrote and then moved into place, once it is there.
std::vector<std::string> WordsOnceWritten(const std::string& path) {
    if (!WaitFor([&] { return std::filesystem::exists(path); }))
        return {};
    std::istringstream text(ReadFile(path));
    std::vector<std::string> words;
    for (std::string word; text >> word;)
        words.push_back(word);
    return words;
}

// The loopback port a -D or -L forward among ssh's arguments would listen on.
std::optional<int> ListeningPortIn(const std::vector<std::string>& args) {
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] != "-D" && args[i] != "-L")
            continue;
        std::vector<std::string> parts;
        std::istringstream spec(args[i + 1]);
        for (std::string part; std::getline(spec, part, ':');)
            parts.push_back(part);
        // -D [ADDRESS:]PORT; -L [ADDRESS:]PORT:HOST:HOSTPORT
        const std::size_t fromEnd = args[i] == "-D" ? 1 : 3;
        if (parts.size() >= fromEnd)
            return std::stoi(parts[parts.size() - fromEnd]);
    }
    return std::nullopt;
}

// A local process that takes a loopback port before ssh can, and keeps what comes to it.
class Squatter {
public:
    explicit Squatter(int port)
        : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        listening_ =
            ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(fd_, 8) == 0;
    }
    ~Squatter() { ::close(fd_); }
    Squatter(const Squatter&) = delete;
    Squatter& operator=(const Squatter&) = delete;

    bool Listening() const { return listening_; }
    // The connections that reached it, and the bytes that came on them.
    std::string Received() {
        std::string received;
        for (;;) {
            const int connection = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (connection < 0)
                return received;
            received += "[connection]";
            char bytes[256];
            const ssize_t got = ::recv(connection, bytes, sizeof bytes, 0);
            if (got > 0)
                received.append(bytes, static_cast<std::size_t>(got));
            ::close(connection);
        }
    }

private:
    int fd_;
    bool listening_ = false;
};

// ssh that is slow to log on: it tells its arguments, and logs on only once the test says
// so, after taking any port those arguments give. The session must still reach the server
// through ssh itself, and nothing may reach the squatter.
TEST(SshTunnel, NoLocalProcessCanStandInForItsEnd) {
    if (!XvncServer::Available())
        GTEST_SKIP() << "Xvnc is not installed (scripts/setup.sh installs it)";
    peers::PrivateSshd sshd;
    ASSERT_NE(sshd.Port(), 0) << sshd.Log();
    XvncServer server({.width = 320, .height = 240, .depth = 24, .password = ""});
    ASSERT_TRUE(server.Running());
    TempDir dir;
    std::string script = "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + dir.Path("args.new") + "'\nmv '" +
                         dir.Path("args.new") + "' '" + dir.Path("args") + "'\nwhile [ ! -e '" +
                         dir.Path("go") + "' ]; do sleep 0.1; done\n" + "exec /usr/bin/ssh";
    for (const std::string& option : sshd.SshOptions())
        script += " '" + option + "'";
    WriteScript(dir.Path("ssh"), script + " \"$@\"\n");

    ChildProcess probe({Program("corvex-probe"), "--via",
                        peers::PrivateSshd::UserName() + "@127.0.0.1", "--timeout", "60", "--out",
                        dir.Path("frame.ppm"), "127.0.0.1::" + std::to_string(server.Port())},
                       {"CORVEX_SSH=" + dir.Path("ssh")}, dir.Path("probe.log"));
    const std::vector<std::string> args = WordsOnceWritten(dir.Path("args"));
    ASSERT_FALSE(args.empty()) << "ssh was not started";
    const std::optional<int> port = ListeningPortIn(args);
    std::optional<Squatter> squatter;
    if (port) {
        squatter.emplace(*port);
        EXPECT_TRUE(squatter->Listening());
    }
    peers::WriteFile(dir.Path("go"), "");

    const std::optional<int> exitCode =
        probe.Wait(std::chrono::duration_cast<std::chrono::milliseconds>(2 * Patience));
    EXPECT_EQ(exitCode, 0) << ReadFile(dir.Path("probe.log"));
    EXPECT_FALSE(port) << "ssh was given a local port to listen on: " << *port;
    if (squatter) {
        EXPECT_EQ(squatter->Received(), "");
    }
}

// Whether the process has ended; a zombie that no one reaps has ended too.
bool Ended(pid_t pid) {
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size())
        return true;
    return stat[close + 2] == 'Z' || stat[close + 2] == 'X';
}

struct KillCase {
    const char* name;
    const char* program;
    std::vector<std::string> args; // before the server
    int signal;
};

void PrintTo(const KillCase& c, std::ostream* out) {
    *out << c.name;
}

class ProgramKilledWhileTunnelling : public ::testing::TestWithParam<KillCase> {};

// However the program ends, ssh does not stay behind holding a way into the gateway's network.
TEST_P(ProgramKilledWhileTunnelling, TakesSshWithIt) {
    const KillCase& c = GetParam();
    if (!std::filesystem::exists(Program(c.program)))
        GTEST_SKIP() << c.program << " is not built";
    TempDir dir;
    // ssh that never gets through: it tells who it is and who started it, and waits.
    WriteScript(dir.Path("ssh"), "#!/bin/sh\necho $$ $PPID > '" + dir.Path("pids.new") + "'\nmv '" +
                                     dir.Path("pids.new") + "' '" + dir.Path("pids") +
                                     "'\nexec sleep 600\n");
    std::vector<std::string> argv = {Program(c.program), "--via", "ann@gateway.invalid"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    argv.push_back("127.0.0.1::5999");
    ChildProcess program(argv,
                         {"CORVEX_SSH=" + dir.Path("ssh"), "QT_QPA_PLATFORM=offscreen",
                          "XDG_CONFIG_HOME=" + dir.Path("config")},
                         dir.Path("program.log"));
    const std::vector<std::string> pids = WordsOnceWritten(dir.Path("pids"));
    ASSERT_EQ(pids.size(), 2u) << "ssh was not started: " << ReadFile(dir.Path("program.log"));
    const pid_t ssh = std::stoi(pids[0]);
    const pid_t programPid = std::stoi(pids[1]);

    ASSERT_EQ(::kill(programPid, c.signal), 0);
    EXPECT_TRUE(program.Wait(std::chrono::duration_cast<std::chrono::milliseconds>(Patience)));
    const bool sshEnded = WaitFor([ssh] { return Ended(ssh); });
    if (!sshEnded)
        ::kill(ssh, SIGKILL);
    EXPECT_TRUE(sshEnded) << "ssh still runs after the program got signal " << c.signal;
}

INSTANTIATE_TEST_SUITE_P(
    Signals, ProgramKilledWhileTunnelling,
    ::testing::Values(KillCase{"viewer_sigterm", "corvex-viewer", {}, SIGTERM},
                      KillCase{"viewer_sighup", "corvex-viewer", {}, SIGHUP},
                      KillCase{"viewer_sigkill", "corvex-viewer", {}, SIGKILL},
                      KillCase{"probe_sigterm", "corvex-probe", {"--out", "/dev/null"}, SIGTERM}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace corvex::e2e
