#pragma once

// A stream echo server on 127.0.0.1 built from the component itself: a listening socket
// whose accepted connections are adopted (Dup) by sessions that send back what they get.

#include "support/USocketTestSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace corvex::net::test {

class EchoServer {
public:
    EchoServer() {
        listener_.OnSessionAvailable = [this](TCustomUSocket& sender, std::uint16_t) {
            auto session = std::make_unique<TUSocket>();
            session->OnDataAvailable = [](TCustomUSocket& s, std::uint16_t) {
                char buffer[4096];
                const int n = s.Receive(buffer, sizeof buffer);
                if (n > 0)
                    s.Send(buffer, n);
            };
            session->Dup(sender.Accept());
            sessions_.push_back(std::move(session));
        };
        listener_.SetAddr("127.0.0.1");
        listener_.SetPort("0");
        listener_.Listen();
        port_ = listener_.BoundPort();
    }

    const std::string& Port() const { return port_; }
    const TUSocket& Listener() const { return listener_; }
    const std::vector<std::unique_ptr<TUSocket>>& Sessions() const { return sessions_; }

private:
    TUSocket listener_;
    std::string port_;
    std::vector<std::unique_ptr<TUSocket>> sessions_;
};

} // namespace corvex::net::test
