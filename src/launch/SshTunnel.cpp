#include "launch/SshTunnel.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace corvex::launch {
namespace {

constexpr std::chrono::seconds StopLimit{5};

sockaddr_in LoopbackAddress(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    return address;
}

// A loopback port nobody listened on a moment ago; 0 when none could be had.
int FreeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address = LoopbackAddress(0);
    socklen_t length = sizeof address;
    const bool bound =
        ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    ::close(fd);
    return bound ? ntohs(address.sin_port) : 0;
}

bool AcceptsConnections(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const sockaddr_in address = LoopbackAddress(port);
    const bool accepted =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return accepted;
}

std::string SshProgram() {
    const char* chosen = std::getenv("CORVEX_SSH");
    return chosen != nullptr && *chosen != '\0' ? chosen : "ssh";
}

// Runs argv[0] with the signals the program may have blocked or ignored set back.
pid_t Spawn(const std::vector<std::string>& argv, int& error) {
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal : {SIGINT, SIGTERM, SIGPIPE, SIGHUP})
        sigaddset(&defaults, signal);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setsigdefault(&attributes, &defaults);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    error = ::posix_spawnp(&pid, args[0], nullptr, &attributes, args.data(), environ);
    ::posix_spawnattr_destroy(&attributes);
    return error == 0 ? pid : -1;
}

std::string ExitText(int status) {
    if (WIFEXITED(status))
        return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return "signal " + std::to_string(WTERMSIG(status));
    return "status " + std::to_string(status);
}

} // namespace

ParseResult<SshGateway> ParseSshGateway(std::string_view text) {
    const auto bad = [](const std::string& why) {
        return ParseResult<SshGateway>::Fail("bad --via gateway: " + why);
    };
    SshGateway gateway;
    const auto at = text.rfind('@');
    if (at != std::string_view::npos) {
        gateway.user = text.substr(0, at);
        if (gateway.user.empty())
            return bad("the user before the @ is empty");
        if (gateway.user.starts_with('-'))
            return bad("the user may not begin with -");
    }
    gateway.host = at == std::string_view::npos ? text : text.substr(at + 1);
    if (gateway.host.empty())
        return bad("the host is missing");
    if (gateway.host.starts_with('-'))
        return bad("the host may not begin with -");
    return {gateway, {}};
}

SshTunnel::SshTunnel(const SshGateway& gateway)
    : gatewayName_(gateway.user.empty() ? gateway.host : gateway.user + "@" + gateway.host),
      deadline_(std::chrono::steady_clock::now() + StartLimit) {
    port_ = FreeLoopbackPort();
    if (port_ == 0) {
        Fail("no free loopback port for the ssh tunnel");
        return;
    }
    const std::string program = SshProgram();
    std::vector<std::string> argv = {program, "-N",
                                     "-D",    "127.0.0.1:" + std::to_string(port_),
                                     "-o",    "ExitOnForwardFailure=yes"};
    if (!gateway.user.empty())
        argv.insert(argv.end(), {"-l", gateway.user});
    argv.push_back(gateway.host);
    int error = 0;
    pid_ = Spawn(argv, error);
    if (pid_ < 0)
        Fail("cannot start " + program + ": " + std::strerror(error));
}

SshTunnel::~SshTunnel() {
    Stop();
}

SshTunnel::State SshTunnel::Poll() {
    if (state_ != State::Starting)
        return state_;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return Fail("ssh to " + gatewayName_ + " ended (" + ExitText(status) +
                    ") before the tunnel was open");
    }
    if (AcceptsConnections(port_))
        return state_ = State::Ready;
    if (std::chrono::steady_clock::now() >= deadline_)
        return Fail("ssh to " + gatewayName_ + " did not open the tunnel within " +
                    std::to_string(StartLimit.count()) + " s");
    return state_;
}

SshTunnel::State SshTunnel::Fail(std::string why) {
    Stop();
    failure_ = std::move(why);
    return state_ = State::Failed;
}

void SshTunnel::Stop() {
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGTERM);
    const auto end = std::chrono::steady_clock::now() + StopLimit;
    while (::waitpid(pid_, nullptr, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= end) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
}

} // namespace corvex::launch
