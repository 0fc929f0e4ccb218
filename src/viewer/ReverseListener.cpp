/*
 * Accepts reverse connections on one listening socket and hands each on with a log-on ticket.
 * Listen stops any earlier listening, tries the IPv6 wildcard and then, unless the port is taken
 * or forbidden, the IPv4 one, and installs the error handler only once it is listening; Stop
 * removes that handler again. The socket's session-available event runs ServerArrived, which
 * accepts the connection, prunes tickets whose holders dropped them, and refuses the connection
 * while MaxLoggingOn tickets are still held.
 */
#include "viewer/ReverseListener.h"

#include "net/TUSocket.h"

#include <algorithm>
#include <utility>

namespace corvex::viewer {
namespace {

constexpr char EveryIpv6Address[] = "::";
constexpr char EveryIpv4Address[] = "0.0.0.0";

} // namespace

ReverseListener::ReverseListener() : socket_(std::make_unique<net::TUSocket>(this)) {
    socket_->OnSessionAvailable = [this](net::TCustomUSocket&, std::uint16_t error) {
        ServerArrived(error);
    };
}

// The handlers are cleared here, before socket_ itself is destroyed after this body, so that no
// event reaches the listener while it is torn down.
ReverseListener::~ReverseListener() {
    socket_->OnSessionAvailable = nullptr;
    socket_->OnError = nullptr;
}

// An IPv6 socket takes IPv4 connections too; a system without IPv6 gets an IPv4 one. A port
// in use stays the reason: the other family would not tell anything new.
std::optional<std::string> ReverseListener::Listen(int port) {
    Stop();
    std::optional<std::string> failure = ListenOn(EveryIpv6Address, port);
    if (failure && socket_->LastError() != net::WSAEADDRINUSE &&
        socket_->LastError() != net::WSAEACCES)
        failure = ListenOn(EveryIpv4Address, port);
    if (failure)
        return "Cannot listen on port " + std::to_string(port) + ": " + *failure;
    // Read back from the socket so that port 0 yields the port the system picked.
    port_ = std::stoi(socket_->BoundPort());
    // From now on a failing accept is told in a line instead of ending the listening.
    socket_->OnError = [this](net::TCustomUSocket& sender) {
        Status("A server's connection could not be taken: " +
               net::SocketErrorDesc(sender.LastError()));
    };
    return std::nullopt;
}

std::optional<std::string> ReverseListener::ListenOn(const std::string& address, int port) {
    try {
        socket_->SetAddr(address);
        socket_->SetPort(std::to_string(port));
        socket_->SetProto("tcp");
        socket_->Listen();
    } catch (const net::ESocketException&) {
        return net::SocketErrorDesc(socket_->LastError());
    }
    return std::nullopt;
}

void ReverseListener::Stop() {
    // Cleared first so that closing the socket is not reported as a failed accept.
    socket_->OnError = nullptr;
    socket_->Close();
    port_ = 0;
}

bool ReverseListener::Listening() const {
    return socket_->State() == net::wsListening;
}

int ReverseListener::LoggingOn() const {
    return static_cast<int>(std::ranges::count_if(
        tickets_, [](const std::weak_ptr<const int>& ticket) { return !ticket.expired(); }));
}

void ReverseListener::ServerArrived(std::uint16_t error) {
    if (error != 0) {
        Status("A server's connection could not be taken: " + net::SocketErrorDesc(error));
        return;
    }
    const net::TSocket handle = socket_->Accept();
    if (handle == net::INVALID_SOCKET)
        return;
    AcceptedSocket connection(handle);
    // Dropped tickets are pruned before counting: with four tickets held and one just released,
    // the new connection is still taken.
    std::erase_if(tickets_,
                  [](const std::weak_ptr<const int>& ticket) { return ticket.expired(); });
    if (static_cast<int>(tickets_.size()) >= MaxLoggingOn) {
        Status("A server's connection was refused: " + std::to_string(MaxLoggingOn) +
               " others are still logging on");
        return;
    }
    // The value is never read; only the shared ownership matters, and the weak copy kept here
    // expires when the handler's last copy goes.
    auto ticket = std::make_shared<const int>(0);
    tickets_.push_back(ticket);
    if (OnServer)
        OnServer(std::move(connection), std::move(ticket));
}

void ReverseListener::Status(const std::string& text) const {
    if (OnStatus)
        OnStatus(text);
}

} // namespace corvex::viewer
