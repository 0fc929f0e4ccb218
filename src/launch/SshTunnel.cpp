/*
 * Carries a server connection over ssh -W. The constructor runs ssh with one end of a socket pair
 * as its standard input and output, and keeps the other end. Poll turns Ready when the server's
 * first bytes can be read, and Failed when ssh ends or the deadline passes. Fail and the
 * destructor both end ssh through Stop.
 */
#include "launch/SshTunnel.h"

#include "launch/TiedChild.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace corvex::launch {
namespace {

constexpr std::chrono::seconds StopLimit{5};

std::string SshProgram() {
    const char* chosen = std::getenv("CORVEX_SSH");
    return chosen != nullptr && *chosen != '\0' ? chosen : "ssh";
}

// HOST:PORT as ssh -W takes it; an IPv6 address goes in brackets.
std::string ForwardTarget(const std::string& host, int port) {
    // Here a single colon separates the port: host ::1 and port 5900 give [::1]:5900.
    const bool ipv6 = host.find(':') != std::string::npos;
    return (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

// Whether bytes wait on the stream; an end of stream is not bytes.
bool BytesWaiting(int fd) {
    // A zero timeout makes this check never block. poll also reports an ended stream as readable,
    // so recv with MSG_PEEK tells a byte from the end of the stream and leaves that byte to be
    // read later.
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, 0) != 1)
        return false;
    char byte = 0;
    return ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 1;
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
    // The last @ splits, so "a@b@gw" gives user "a@b" and host "gw".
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

SshTunnel::SshTunnel(const SshGateway& gateway, const std::string& host, int port)
    : gatewayName_(gateway.user.empty() ? gateway.host : gateway.user + "@" + gateway.host),
      deadline_(std::chrono::steady_clock::now() + StartLimit) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        Fail(std::string("no socket pair for the ssh tunnel: ") + std::strerror(errno));
        return;
    }
    stream_ = net::UniqueFd(ends[0]);
    // This copy of ssh's end closes when the constructor returns, so afterwards only ssh holds it.
    const net::UniqueFd sshEnd(ends[1]);
    const std::string program = SshProgram();
    // The host goes last, after -l USER, and ParseSshGateway refuses a leading - so the host
    // cannot read as an option.
    std::vector<std::string> argv = {program, "-W", ForwardTarget(host, port)};
    if (!gateway.user.empty())
        argv.insert(argv.end(), {"-l", gateway.user});
    argv.push_back(gateway.host);
    int error = 0;
    pid_ = StartTiedChild(argv, sshEnd.get(), error);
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
        // The child is already reaped, so pid_ is cleared before Fail lets Stop signal or wait for
        // it.
        pid_ = -1;
        return Fail("ssh to " + gatewayName_ + " ended (" + ExitText(status) +
                    ") before the tunnel was open");
    }
    if (BytesWaiting(stream_.get()))
        return state_ = State::Ready;
    // The deadline counts from construction, so the 15 s include ssh's logging on.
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
    stream_.reset();
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGTERM);
    // ssh gets 5 s after SIGTERM, checked every 10 ms, before SIGKILL and a blocking reap. The
    // destructor comes here too, so ssh ends with the tunnel even after TakeStream.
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
