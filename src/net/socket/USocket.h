#pragma once

// The asynchronous socket component: a non-blocking IPv4 endpoint whose outcomes arrive as
// events raised from the thread's event loop.

#include "net/base/SocketException.h"
#include "net/binding/SocketBinding.h"
#include "net/loop/EventLoop.h"
#include "net/socket/Buffer.h"
#include "net/socket/SocketAddress.h"

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corvex::net {

// Private messages of the socket's notification target.
constexpr std::uint32_t MsgSocketEvent = 1025;
constexpr std::uint32_t MsgLookupByName = 1026;
constexpr std::uint32_t MsgLookupByAddr = 1027;
constexpr std::uint32_t MsgCloseLater = 1028;
constexpr std::uint32_t MsgFreeLater = 1029;
constexpr std::uint32_t MsgTestException = 1030;

enum TSocketState : std::uint8_t {
    wsInvalidState,
    wsOpened,
    wsBound,
    wsConnecting,
    wsConnected,
    wsAccepting,
    wsListening,
    wsClosed
};

enum TUSocketOption : std::uint8_t { wsoNoReceiveLoop, wsoTcpNoDelay };

// A set of TUSocketOption.
class TUSocketOptions {
public:
    constexpr TUSocketOptions() = default;
    constexpr TUSocketOptions(std::initializer_list<TUSocketOption> options) {
        for (const auto option : options)
            bits_ |= Bit(option);
    }
    constexpr bool Contains(TUSocketOption option) const { return (bits_ & Bit(option)) != 0; }
    constexpr TUSocketOptions With(TUSocketOption option) const {
        return FromBits(bits_ | Bit(option));
    }
    constexpr TUSocketOptions Without(TUSocketOption option) const {
        return FromBits(bits_ & ~Bit(option));
    }
    constexpr bool operator==(const TUSocketOptions&) const = default;

private:
    static constexpr std::uint8_t Bit(TUSocketOption option) {
        return static_cast<std::uint8_t>(1u << option);
    }
    static constexpr TUSocketOptions FromBits(unsigned bits) {
        TUSocketOptions options;
        options.bits_ = static_cast<std::uint8_t>(bits);
        return options;
    }
    std::uint8_t bits_ = 0;
};

enum TSocketLingerOnOff : std::uint8_t { wsLingerOff, wsLingerOn, wsLingerNoSet };
enum TSocketSendFlags : std::uint8_t { wsSendNormal, wsSendUrgent };

// Description of a platform error code ("Not a WinSock error" for unknown codes).
std::string SocketErrorDesc(int code);

// Whether s is an IPv4 address in dotted form (leading and trailing spaces allowed).
bool IsDottedAddress(const std::string& s);
// Synchronous resolution; these raise ESocketException.
std::uint32_t USocketResolveHost(const std::string& inAddr);               // network order
int USocketResolvePort(const std::string& port, const std::string& proto); // host order
int USocketResolveProto(const std::string& proto);

class TCustomUSocket;

// What became of a data notification.
enum class TDataOffer : std::uint8_t {
    Taken,   // a handler heard of it
    Unheard, // no handler listens: the bytes waiting are the notifier's to drop
    Gone     // a handler destroyed the socket
};
constexpr TDataOffer TakenUnlessGone(bool alive) {
    return alive ? TDataOffer::Taken : TDataOffer::Gone;
}

using TChangeState =
    std::function<void(TCustomUSocket& sender, TSocketState oldState, TSocketState newState)>;
using TSocketErrorEvent = std::function<void(TCustomUSocket& sender, std::uint16_t error)>;
using TDnsLookupDone = TSocketErrorEvent;
using TSessionConnected = TSocketErrorEvent;
using TSessionClosed = TSocketErrorEvent;
using TSessionAvailable = TSocketErrorEvent;
using TDataAvailable = TSocketErrorEvent;
using TDataSent = TSocketErrorEvent;
using TSendData = std::function<void(TCustomUSocket& sender, int bytesSent)>;
using TSocketNotifyEvent = std::function<void(TCustomUSocket& sender)>;
using TBgExceptionEvent =
    std::function<void(TCustomUSocket& sender, const std::exception& e, bool& canClose)>;

// The socket core. Every event is raised on the thread that created the socket, from that
// thread's EventLoop, one at a time. Errors are reported by raising ESocketException, or by
// raising OnError instead when it is set.
//
// Destroying the socket is allowed at any time, also from inside one of its own event
// handlers; the code that raised the event then returns without touching the socket again.
class TCustomUSocket {
public:
    explicit TCustomUSocket(void* owner = nullptr);
    virtual ~TCustomUSocket();
    TCustomUSocket(const TCustomUSocket&) = delete;
    TCustomUSocket& operator=(const TCustomUSocket&) = delete;

    // Events; an unset event is skipped.
    TSessionAvailable OnSessionAvailable;
    TSessionConnected OnSessionConnected;
    TSessionClosed OnSessionClosed;
    TChangeState OnChangeState;
    TDataAvailable OnDataAvailable;
    TDataSent OnDataSent;
    TSendData OnSendData;
    TDnsLookupDone OnDnsLookupDone;
    TSocketNotifyEvent OnError;
    TBgExceptionEvent OnBgException;

    // Properties. Addr, Port, Proto, LocalAddr and LocalPort may change only while closed.
    const std::string& Addr() const { return addr_; }
    void SetAddr(const std::string& value);
    const std::string& Port() const { return port_; }
    virtual void SetPort(const std::string& value);
    const std::string& Proto() const { return proto_; }
    virtual void SetProto(const std::string& value);
    const std::string& LocalAddr() const { return localAddr_; }
    void SetLocalAddr(const std::string& value);
    const std::string& LocalPort() const { return localPort_; }
    void SetLocalPort(const std::string& value);
    virtual std::string PeerAddr();
    virtual std::string PeerPort();
    const std::string& DnsResult() const { return dnsResult_; }
    const std::vector<std::string>& DnsResultList() const { return dnsResultList_; }
    TSocketState State() const { return state_; }
    // A 32-bit count that wraps after 4 GiB instead of overflowing.
    int ReadCount() const { return static_cast<int>(readCount_); }
    // Bytes waiting to be read; -1 when the query fails (the failure is reported too).
    virtual int RcvdCount();
    int LastError() const { return lastError_; }
    bool MultiThreaded() const { return multiThreaded_; }
    void SetMultiThreaded(bool value) { multiThreaded_ = value; }
    TUSocketOptions ComponentOptions() const { return componentOptions_; }
    void SetComponentOptions(TUSocketOptions value) { componentOptions_ = value; }
    int FlushTimeout() const { return flushTimeout_; }
    void SetFlushTimeout(int value) { flushTimeout_ = value; }
    TSocketLingerOnOff LingerOnOff() const { return lingerOnOff_; }
    void SetLingerOnOff(TSocketLingerOnOff value) { lingerOnOff_ = value; }
    int LingerTimeout() const { return lingerTimeout_; }
    void SetLingerTimeout(int value) { lingerTimeout_ = value; }
    TSocketSendFlags SendFlags() const;
    void SetSendFlags(TSocketSendFlags value);
    bool MultiCast() const { return multiCast_; }
    void SetMultiCast(bool value) { multiCast_ = value; }
    const std::string& MultiCastAddrStr() const { return multiCastAddrStr_; }
    void SetMultiCastAddrStr(const std::string& value) { multiCastAddrStr_ = value; }
    int MultiCastIpTTL() const { return multiCastIpTTL_; }
    void SetMultiCastIpTTL(int value) { multiCastIpTTL_ = value; }
    bool ReuseAddr() const { return reuseAddr_; }
    void SetReuseAddr(bool value) { reuseAddr_ = value; }
    // Capacity of each new send-queue block; not reset by closing.
    int SendBlockSize() const { return sendBlockSize_; }
    void SetSendBlockSize(int value) { sendBlockSize_ = value; }

    // The platform socket (INVALID_SOCKET when none), the last accepted one, and the
    // notification target that the platform reports to.
    TSocket SocketHandle() const { return socketHandle_; }
    TSocket AcceptedHandle() const { return acceptedHandle_; }
    TWindow NotifyWindow() const { return notifyWindow_; }
    // Set when the socket's own message pump met a quit request (MultiThreaded only).
    bool QuitSeen() const { return quitSeen_; }
    void* Owner() const { return owner_; }

    // Client road.
    virtual void Connect();
    virtual void Close();
    virtual void CloseLater();
    // Destroys the socket from the event loop once the current message has been handled.
    // The socket must have been created with new, and its owner must let go of it: the
    // loop owns the deferred destruction.
    virtual void FreeLater();
    virtual void Abort();
    virtual void Flush();
    virtual void WaitUntilClosed();
    virtual void Shutdown(int how);
    virtual void Pause();
    virtual void Resume();
    virtual void PumpMessages();

    // One read of at most size bytes: the count read, 0 when the peer closed its side, -1
    // when nothing could be read (LastError then tells why; 10035 when nothing waits).
    virtual int Receive(void* buffer, int size);
    virtual std::string ReceiveStr();
    // Queues len bytes and sends what the platform takes; never blocks. Returns len (0 for
    // len <= 0), or -1 when not connected.
    virtual int Send(const void* data, int len);
    virtual int SendStr(const std::string& str);

    // Name lookups; each ends with OnDnsLookupDone.
    virtual void DnsLookup(const std::string& hostName);
    virtual void ReverseDnsLookup(const std::string& hostAddr);
    virtual void CancelDnsLookup();

    // Server side and datagrams.
    virtual void Listen();
    virtual TSocket Accept();
    virtual void Dup(TSocket newHandle);
    // Takes a connected stream socket made outside the library (one end of a socketpair
    // whose other end another process serves, say) as this socket's connection, as Dup
    // does.
    void Adopt(UniqueFd stream);
    virtual int ReceiveFrom(void* buffer, int size, SockAddrIn& from, int& fromLen);
    virtual int SendTo(const SockAddrIn& dest, int destLen, const void* data, int len);

    // Address queries.
    virtual int PeerSockAddr(void* buffer, int size);
    virtual int LocalSockAddr(void* buffer, int* size);
    virtual std::string BoundAddr();
    virtual std::string BoundPort();

protected:
    // Messages of the notification target that a layer above adds; the core ignores them.
    virtual void DispatchLayerMessage(Message&) {}
    // Posts a message to the socket's own notification target.
    void PostToSelf(std::uint32_t msg, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);
    // Back to the defaults, at construction and at the end of every close. The constructor
    // runs this class's part only: a layer above runs its own part in its constructor.
    virtual void ResetDefaults();
    // False when a handler destroyed the socket.
    [[nodiscard]] virtual bool TerminateSession(bool sendShutdown, std::uint16_t error);
    // Binds to LocalAddr:LocalPort; false when a report stopped it.
    virtual bool BindLocal();
    virtual int TransmitRaw(const void* data, int len);
    virtual void ReportError(const std::string& msg);
    // Reports the platform's last error as "Error <code> in function <funcName>" CR LF
    // description; codes 10054 and 10057 end the session first.
    void ReportSocketError(const std::string& funcName);
    virtual void HandleBgException(const std::exception& e);

    // Runs what may raise events, whose handlers may destroy the socket; true when the
    // socket is still there afterwards. Every event is raised through it: code that carries
    // on after an event makes the result part of its condition. Exceptions pass through.
    template <class Action> [[nodiscard]] bool StaysAlive(const Action& action) {
        const auto alive = Watch();
        action();
        return !alive.expired();
    }
    // Raises an event (when set); true when the socket is still there afterwards.
    template <class Event, class... Args>
    [[nodiscard]] bool Raise(const Event& event, Args&&... args) {
        return StaysAlive([&] {
            if (event)
                event(*this, std::forward<Args>(args)...);
        });
    }

    // The events the layers above take part in; each gives what Raise gives.
    [[nodiscard]] virtual TDataOffer DoDataAvailable(std::uint16_t error) {
        if (!OnDataAvailable)
            return TDataOffer::Unheard;
        return TakenUnlessGone(Raise(OnDataAvailable, error));
    }
    [[nodiscard]] virtual bool DoSessionConnected(std::uint16_t error) {
        return Raise(OnSessionConnected, error);
    }
    [[nodiscard]] virtual bool DoSessionClosed(std::uint16_t error) {
        return Raise(OnSessionClosed, error);
    }
    // The send queue went out and the platform takes more.
    [[nodiscard]] virtual bool DoDataSent(std::uint16_t error) { return Raise(OnDataSent, error); }

    virtual int RecvRaw(void* buffer, int size, int flags) {
        const int received = ws::recv(socketHandle_, static_cast<char*>(buffer), size, flags);
        if (received > 0 && (flags & MSG_PEEK_) == 0)
            bytesTaken_ += static_cast<std::uint32_t>(received);
        return received;
    }
    virtual int RecvFromRaw(void* buffer, int size, int flags, SockAddrIn& from, int& fromLen);

    // Raises OnChangeState; false when a handler destroyed the socket.
    [[nodiscard]] bool SetState(TSocketState newState);
    bool ApplyLinger();
    // Sends what the platform takes now; false when a handler destroyed the socket.
    [[nodiscard]] bool TryToSend();
    void ClearSendQueue();
    // Lets the loop run once; false when a handler destroyed the socket meanwhile.
    [[nodiscard]] bool PumpOnce(bool wait);

    // Expires when the socket is destroyed; for what must outlive a raised exception.
    std::weak_ptr<const int> Watch() const { return life_; }

    // Resolution steps shared by the ways a socket opens; each throws ESocketException.
    // The port number (host order) that port names for Proto.
    int PortNumber(const std::string& port) const;
    // Host and port, resolved port first.
    SockAddrIn Endpoint(const std::string& host, const std::string& port) const;
    // Runs resolution steps; false once the failure of one is reported as prefix + its text.
    template <class Steps> bool Resolved(const std::string& prefix, const Steps& steps) {
        try {
            steps();
        } catch (const std::exception& e) {
            ReportError(prefix + e.what());
            return false;
        }
        return true;
    }

    // Fields the layers above share.
    std::string addr_;
    std::string port_;
    std::string proto_;
    std::string localAddr_;
    std::string localPort_;
    bool addrSet_ = false;
    bool addrValid_ = false;
    bool portSet_ = false;
    bool portValid_ = false;
    bool protoSet_ = false;
    bool protoValid_ = false;
    bool localPortValid_ = false;
    int protoNumber_ = 6;
    int portNumber_ = 0; // host order
    int localPortNumber_ = 0;
    int socketType_ = SOCK_STREAM_;
    SocketAddress remoteSockAddr_;
    TSocket socketHandle_ = INVALID_SOCKET;
    TSocketState state_ = wsClosed;
    int lastError_ = 0;
    std::uint32_t readCount_ = 0;
    // Every byte taken from the platform, by whatever read; wraps like readCount_.
    std::uint32_t bytesTaken_ = 0;
    bool closedReported_ = false;
    bool queueDrained_ = true;
    bool paused_ = false;

private:
    // Handles one message of the notification target.
    void DispatchSocketMessage(Message& msg);
    void HandleSocketEvent(TSocket socket, int events, std::uint16_t error);
    // Raises OnDataAvailable while bytes wait and fewer than limit bytes have been taken;
    // false when a handler destroyed the socket.
    [[nodiscard]] bool ReceiveLoop(std::uint16_t error, TUSocketOptions options,
                                   std::uint32_t limit);
    // One data notification; the bytes nobody listens for are dropped.
    [[nodiscard]] bool OfferData(std::uint16_t error);
    // Whether bytes still wait and a pass that began at takenBefore may take more.
    bool MoreWaiting(std::uint32_t takenBefore, std::uint32_t limit);
    void DiscardPending();
    void QueueData(const void* data, int len);
    [[nodiscard]] bool HandleSendFailure(int code);
    void HandleLookupByName(const Message& msg);
    void HandleLookupByAddr(const Message& msg);
    void RefuseLookup(const std::string& msg);
    void ForgetLookup();

    // The steps Connect and Listen take. Resolution steps throw ESocketException; the others
    // give false when a report stopped them.
    bool InUse(const std::string& operation);
    // The name of the first setting in the list that is not set; null when all are.
    static const char* FirstMissing(std::initializer_list<std::pair<bool, const char*>> settings);
    void ResolveProto(int (*socketTypeOf)(int protocol));
    void ResolvePort();
    void ResolveLocalPort();
    void ResolveAddr();
    bool OpenHandle(const char* funcName);
    bool ApplyDatagramOptions();
    bool ApplyStreamOptions();
    bool BindForListening(bool datagram);
    bool JoinMulticastGroup();
    bool StartListening(bool datagram);
    bool SelectEvents(long events, const char* funcName);
    // Whether the platform took the option; nothing is reported.
    bool OptionSet(int level, int name, int value);
    bool SetOption(int level, int name, int value, const char* funcName);
    // An option the binding does not carry, set on the platform directly.
    bool SetDirectOption(int level, int name, const void* value, int size, const char* funcName);

    // Reports the platform's last error for funcName unless done; gives done.
    bool Succeeded(bool done, const std::string& funcName);
    // Reports "Invalid argument" (10022) for funcName.
    void ReportInvalid(const std::string& funcName);
    // Reports the last error once the handle is released, so that nothing stays open when
    // the report raises; gives false.
    bool ReleaseAndReport(const char* funcName);

    std::optional<SocketAddress> BoundSockAddr();
    // The peer's address while connected; a failure is reported in funcName.
    std::optional<SocketAddress> PeerSockAddrReported(const std::string& funcName);
    void ReleaseHandleQuietly();
    // Turns the linger option off without reporting; false when the platform refuses.
    static bool StopLingering(TSocket socket);

    // The value that switches a boolean option on.
    static constexpr int OptionOn = -1;

    void* owner_ = nullptr;
    EventLoop& loop_;
    TWindow notifyWindow_ = 0;
    std::shared_ptr<const int> life_;
    bool destroying_ = false;

    std::string dnsResult_;
    std::vector<std::string> dnsResultList_;
    TSocket acceptedHandle_ = INVALID_SOCKET;
    std::deque<std::unique_ptr<TBuffer>> sendQueue_;
    int sendBlockSize_ = 1460;
    int sendFlags_ = 0;
    std::vector<char> lookupBuffer_;
    TLookupHandle lookupRequest_ = 0;
    bool pendingLookup_ = false;
    Message pendingLookupMsg_;
    TSocketLingerOnOff lingerOnOff_ = wsLingerOn;
    int lingerTimeout_ = 0;
    int flushTimeout_ = 60;
    bool multiThreaded_ = false;
    bool multiCast_ = false;
    std::string multiCastAddrStr_;
    int multiCastIpTTL_ = 1;
    bool reuseAddr_ = false;
    TUSocketOptions componentOptions_;
    bool quitSeen_ = false;
    long eventMask_ = 0;
};

} // namespace corvex::net
