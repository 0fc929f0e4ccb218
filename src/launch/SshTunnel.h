#pragma once

#include "launch/ParseResult.h"
#include "launch/ProxySettings.h"

#include <chrono>
#include <string>
#include <string_view>
#include <sys/types.h>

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

// A SOCKS 5 proxy on a loopback port, made by "ssh -N -D" to the gateway; ssh is stopped
// when the tunnel goes. The program run is $CORVEX_SSH when set (a path or a name looked up
// in PATH), else "ssh".
class SshTunnel {
public:
    enum class State { Starting, Ready, Failed };

    static constexpr std::chrono::seconds StartLimit{15};

    explicit SshTunnel(const SshGateway& gateway);
    ~SshTunnel();
    SshTunnel(const SshTunnel&) = delete;
    SshTunnel& operator=(const SshTunnel&) = delete;

    // Looks whether the port accepts connections yet, or ssh has ended, or StartLimit has
    // passed (ssh is then stopped). Call it until it is no longer Starting.
    State Poll();
    // The loopback port of the SOCKS 5 proxy, once Ready.
    int Port() const { return port_; }
    // The proxy to connect through, once Ready.
    ProxySettings Proxy() const { return {"5", "127.0.0.1", port_, {}, {}}; }
    // One line that tells why the tunnel Failed.
    const std::string& Failure() const { return failure_; }

private:
    State Fail(std::string why);
    void Stop();

    std::string gatewayName_;
    int port_ = 0;
    pid_t pid_ = -1;
    State state_ = State::Starting;
    std::string failure_;
    std::chrono::steady_clock::time_point deadline_;
};

} // namespace corvex::launch
