#pragma once

#include "launch/ParseResult.h"
#include "net/base/UniqueFd.h"

#include <chrono>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <utility>

namespace corvex::launch {

// Where --via goes: the ssh host, and the user to log on as (empty: ssh's choice).
struct SshGateway {
    std::string user;
    std::string host;

    bool operator==(const SshGateway&) const = default;
};

// [USER@]GATEWAY. Neither part may be empty or begin with '-', so neither can pass for an
// ssh option.
ParseResult<SshGateway> ParseSshGateway(std::string_view text);

// A connection to a server through the gateway, made by "ssh -W HOST:PORT", which carries it
// over its own standard input and output: one end of a socket pair whose other end is the
// program's. No port is opened, so no other process can reach the tunnel or stand in for its
// end. ssh is stopped when the tunnel goes, and gets SIGTERM when the program ends, however
// it ends. The program run is $CORVEX_SSH when set (a path or a name looked up in PATH),
// else "ssh".
class SshTunnel {
public:
    enum class State { Starting, Ready, Failed };

    static constexpr std::chrono::seconds StartLimit{15};

    SshTunnel(const SshGateway& gateway, const std::string& host, int port);
    ~SshTunnel();
    SshTunnel(const SshTunnel&) = delete;
    SshTunnel& operator=(const SshTunnel&) = delete;

    // Looks whether the server has spoken through the tunnel yet (a VNC server speaks first),
    // or ssh has ended, or StartLimit has passed (ssh is then stopped). Call it until it is
    // no longer Starting.
    State Poll();
    // The connection to the server, once Ready, for a socket to adopt; empty the second time.
    net::UniqueFd TakeStream() { return std::move(stream_); }
    // One line that tells why the tunnel Failed.
    const std::string& Failure() const { return failure_; }

private:
    State Fail(std::string why);
    void Stop();

    std::string gatewayName_;
    net::UniqueFd stream_;
    pid_t pid_ = -1;
    State state_ = State::Starting;
    std::string failure_;
    std::chrono::steady_clock::time_point deadline_;
};

} // namespace corvex::launch
