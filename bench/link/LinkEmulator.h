#pragma once

#include "link/LinkSchedule.h"
#include "net/base/UniqueFd.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace corvex::bench {

// A relay on 127.0.0.1 that stands for a network link: every connection made to Port() is
// carried on to 127.0.0.1:targetPort, each direction through its own LinkSchedule (half the
// round trip of delay, the bandwidth cap), and the bytes delivered are counted. The relay
// keeps what the link holds in flight plus a bottleneck queue; beyond that it stops reading,
// so the sender feels the link's pace through TCP.
class LinkEmulator {
public:
    LinkEmulator(std::uint16_t targetPort, const LinkShape& shape);
    ~LinkEmulator();
    LinkEmulator(const LinkEmulator&) = delete;
    LinkEmulator& operator=(const LinkEmulator&) = delete;

    std::uint16_t Port() const { return port_; }
    // Bytes delivered so far, over all connections.
    std::uint64_t BytesToServer() const { return toServer_; }
    std::uint64_t BytesToClient() const { return toClient_; }

private:
    class Connection;

    void Accept();

    const std::uint16_t targetPort_;
    const LinkShape shape_;
    std::uint16_t port_ = 0;
    net::UniqueFd listener_;
    net::UniqueFd stopRead_;
    net::UniqueFd stopWrite_;
    std::atomic<std::uint64_t> toServer_{0};
    std::atomic<std::uint64_t> toClient_{0};
    std::mutex connectionsLock_;
    std::list<std::unique_ptr<Connection>> connections_;
    std::thread acceptor_;
};

} // namespace corvex::bench
