// A handler may destroy the socket inside any event of any layer: the code that raised the
// event then returns without touching the socket again (AddressSanitizer catches a touch)
// and no further event follows.

#include "socks/SocksTestPeers.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <ostream>
#include <utility>
#include <vector>

namespace corvex::net {
namespace {

using test::LoopbackListener;
using test::RunUntil;
using test::Settle;

using test::Bytes;
using test::Socks5Granted;

// A heap socket that logs every event and is deleted by the handler of the first event whose
// line starts with the trigger; "destroyed" is logged once the deletion (which may raise a
// last state change) is over.
class DestroyingRun {
public:
    // The order matters: AttachSocksLog and the three handlers below must be set before
    // DestroyAfterEach, because each wrapper keeps the handler it finds and calls it first. An
    // event still without a handler would make its wrapper throw std::bad_function_call.
    explicit DestroyingRun(std::string trigger)
        : trigger_(std::move(trigger)), socket_(new TUSocket) {
        test::AttachSocksLog(log, *socket_);
        socket_->OnDataAvailable = [this](TCustomUSocket& sender, std::uint16_t) {
            // Reading the data inside the handler puts it into the log line, so a trigger such as
            // "DataAvailable [data]" picks the one event that delivered those bytes.
            log.Add("DataAvailable [" + sender.ReceiveStr() + "]");
        };
        socket_->OnSendData = [this](TCustomUSocket&, int sent) {
            log.Add("SendData " + std::to_string(sent));
        };
        socket_->OnLineLimitExceeded = [this](TCustomUSocket&, int length, bool&) {
            log.Add("LineLimitExceeded " + std::to_string(length));
        };
        // All twelve events are wrapped, so a case's trigger can name any of them, whichever layer
        // raises it.
        DestroyAfterEach(socket_->OnChangeState, socket_->OnSessionConnected,
                         socket_->OnSessionClosed, socket_->OnSessionAvailable,
                         socket_->OnDataAvailable, socket_->OnDataSent, socket_->OnSendData,
                         socket_->OnDnsLookupDone, socket_->OnSocksConnected, socket_->OnSocksError,
                         socket_->OnSocksAuthState, socket_->OnLineLimitExceeded);
    }
    // Deleting a null pointer does nothing, so a run whose trigger already fired ends here without
    // a second delete.
    ~DestroyingRun() { delete socket_; }
    // Each wrapped handler captures this, and the socket is held through a raw pointer: a copy
    // would delete the same socket twice and leave its handlers logging into the original.
    DestroyingRun(const DestroyingRun&) = delete;
    DestroyingRun& operator=(const DestroyingRun&) = delete;

    // socket_ becomes null only in DestroyOnTrigger, so this turns true exactly when the trigger
    // has fired.
    bool Destroyed() const { return socket_ == nullptr; }
    // Runs action on the socket while it is there.
    void WithSocket(const std::function<void(TUSocket&)>& action) {
        // Drivers reach the socket only through here, so steps after the destroying event are
        // skipped instead of touching freed memory.
        if (socket_ != nullptr)
            action(*socket_);
    }

    // A connection to the listener, with the peer's end accepted.
    void ConnectToPeer() {
        // Connect is the last use of socket in this lambda, so a handler that deletes it inside
        // Connect leaves nothing here to touch it afterwards.
        WithSocket([this](TUSocket& socket) {
            socket.SetAddr("127.0.0.1");
            socket.SetPort(listener.PortText());
            socket.Connect();
        });
        AcceptPeer();
    }
    // A connection to dest.example:7000 through the listener as SOCKS proxy.
    void ConnectThroughProxy(const std::string& level, const std::string& host = "dest.example") {
        WithSocket([&](TUSocket& socket) {
            socket.SetSocksServer("127.0.0.1");
            socket.SetSocksPort(listener.PortText());
            socket.SetSocksLevel(level);
            socket.SetAddr(host);
            socket.SetPort("7000");
            socket.Connect();
        });
        AcceptPeer();
    }
    // A socket destroyed inside Connect may never have reached the listener.
    void AcceptPeer() {
        if (!Destroyed())
            peer = listener.Accept();
    }
    // The proxy reads the client's next request (its length is given), then answers.
    void Exchange(std::size_t requestLength, const std::string& reply) {
        // Reading before sending keeps each reply behind the request it answers, one step of the
        // scripted dialogue at a time.
        peer.Read(requestLength);
        peer.SendAll(reply);
    }

    test::EventLog log;
    LoopbackListener listener;
    test::RawConnection peer;

private:
    // The comma fold calls DestroyAfter once per event, left to right.
    template <class... Events> void DestroyAfterEach(Events&... events) {
        (DestroyAfter(events), ...);
    }
    // Args is deduced from the std::function's own signature, so one template serves
    // (TCustomUSocket&, std::uint16_t) as well as (TCustomUSocket&, int, bool&).
    template <class... Args>
    void DestroyAfter(std::function<void(TCustomUSocket&, Args...)>& event) {
        // The init-capture copies the handler present now before the wrapper replaces it, so the
        // event's log line is written before the trigger is checked.
        event = [this, logged = event](TCustomUSocket& sender, Args... args) {
            logged(sender, args...);
            // Checked after logging, so log.lines.back() is the line this very event just added.
            DestroyOnTrigger();
        };
    }
    void DestroyOnTrigger() {
        // rfind(trigger_, 0) == 0 tests for a prefix: trigger "LineLimitExceeded" matches
        // "LineLimitExceeded " with any length after it. The null check makes events raised after
        // the deletion return at once.
        if (socket_ == nullptr || log.lines.empty() || log.lines.back().rfind(trigger_, 0) != 0)
            return;
        TUSocket* const socket = socket_;
        // socket_ goes null before the delete, so events raised by the destructor find no socket
        // here and WithSocket skips any later driver step.
        socket_ = nullptr;
        delete socket;
        // Logged after the delete, so a state change raised by the delete comes before this line,
        // which the test expects to stay last.
        log.Add("destroyed");
    }

    std::string trigger_;
    TUSocket* socket_;
};

struct DestroyCase {
    // Also the suffix of the test's name and what operator<< prints.
    const char* name;
    // The line of the event whose handler destroys the socket (its start).
    std::string trigger;
    // Steps that bring the socket to its trigger; each reaches the socket through WithSocket or
    // checks Destroyed, since the socket may go in any step.
    std::function<void(DestroyingRun&)> drive;
};

// gtest prints a parameter with this, showing the case name instead of the struct's raw bytes.
std::ostream& operator<<(std::ostream& out, const DestroyCase& destroyCase) {
    return out << destroyCase.name;
}

class DestroyInsideEventTest : public ::testing::TestWithParam<DestroyCase> {};

TEST_P(DestroyInsideEventTest, NothingFollowsTheHandlerThatDestroysTheSocket) {
    DestroyingRun run(GetParam().trigger);
    GetParam().drive(run);
    // RunUntil pumps events until the socket is gone; false means no event line ever started with
    // the trigger.
    ASSERT_TRUE(RunUntil([&] { return run.Destroyed(); }))
        << "never raised: " << GetParam().trigger;
    // Settle lets pending events run: any event raised for the deleted socket would log a line
    // after "destroyed" and fail the check below.
    Settle();
    EXPECT_EQ(run.log.lines.back(), "destroyed");
}

// Waits for the session, or for an earlier destruction, so the peer's bytes reach a connected
// socket; RunUntil's result is not checked here.
void ConnectAndSend(DestroyingRun& run, const std::string& bytes) {
    run.ConnectToPeer();
    RunUntil([&] { return run.Destroyed() || run.log.Has("SessionConnected 0"); });
    run.peer.SendAll(bytes);
}

void ListenOn(DestroyingRun& run, const std::string& proto) {
    run.WithSocket([&](TUSocket& socket) {
        socket.SetProto(proto);
        socket.SetAddr("127.0.0.1");
        // Port "0" lets the system choose a free port, which AcceptOne reads back with BoundPort.
        socket.SetPort("0");
        socket.Listen();
    });
}

void AcceptOne(DestroyingRun& run) {
    ListenOn(run, "tcp");
    std::string port;
    run.WithSocket([&](TUSocket& socket) { port = socket.BoundPort(); });
    // A plain client connecting to the listening socket raises its SessionAvailable; the connect's
    // result is not checked.
    const test::RawConnection client(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const sockaddr_in address = test::Loopback(std::stoi(port));
    ::connect(client.Fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    // client stays open while the loop runs, until the handler destroys the listening socket.
    RunUntil([&] { return run.Destroyed(); });
}

// The connect states and SessionConnected are all reached by the same ConnectToPeer; only the
// trigger differs. A udp socket passes from wsListening to wsConnected within Listen.
const DestroyCase kCoreCases[] = {
    {"Opened", "ChangeState wsClosed>wsOpened", [](auto& run) { run.ConnectToPeer(); }},
    {"Connecting", "ChangeState wsOpened>wsConnecting", [](auto& run) { run.ConnectToPeer(); }},
    {"Connected", "ChangeState wsConnecting>wsConnected", [](auto& run) { run.ConnectToPeer(); }},
    {"SessionConnected", "SessionConnected 0", [](auto& run) { run.ConnectToPeer(); }},
    {"Bound", "ChangeState wsClosed>wsBound", [](auto& run) { ListenOn(run, "tcp"); }},
    {"Listening", "ChangeState wsBound>wsListening", [](auto& run) { ListenOn(run, "tcp"); }},
    {"DatagramConnected", "ChangeState wsListening>wsConnected",
     [](auto& run) { ListenOn(run, "udp"); }},
    {"DatagramSessionConnected", "SessionConnected 0", [](auto& run) { ListenOn(run, "udp"); }},
    {"SessionAvailable", "SessionAvailable 0", AcceptOne},
    {"DnsLookupDoneOfADottedAddress", "DnsLookupDone 0",
     [](auto& run) { run.WithSocket([](TUSocket& socket) { socket.DnsLookup("127.0.0.1"); }); }},
};

// The lambda names each instance after its case, e.g.
// Core/DestroyInsideEventTest.NothingFollowsTheHandlerThatDestroysTheSocket/Opened.
INSTANTIATE_TEST_SUITE_P(Core, DestroyInsideEventTest, ::testing::ValuesIn(kCoreCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The SOCKS 5 greeting with one method, the usercode request for user "u" and password "pw",
// and the SOCKS 5 connect request for dest.example; SOCKS 4 for 127.0.0.1 with no user id.
constexpr std::size_t Greeting = 3;
// Version, user length, "u", password length, "pw": 1 + 1 + 1 + 1 + 2 = 6 bytes.
constexpr std::size_t UsercodeRequest = 6;
// Version, command, reserved, address type, name length, the 12 bytes of "dest.example" and a
// 2-byte port: 4 + 1 + 12 + 2 = 19.
constexpr std::size_t Socks5Request = 19;
// Version, command, 2-byte port, 4-byte address and the empty user id's terminating zero: 1 + 1 +
// 2 + 4 + 1 = 9.
constexpr std::size_t Socks4Request = 9;

// Must run before ConnectThroughProxy, whose Connect starts the SOCKS exchange.
void WithUsercode(DestroyingRun& run) {
    run.WithSocket([](TUSocket& socket) {
        socket.SetSocksAuthentication(socksAuthenticateUsercode);
        socket.SetSocksUsercode("u");
        socket.SetSocksPassword("pw");
    });
}

// A SOCKS 5 connection whose proxy answers each request, given by its length, in turn.
std::function<void(DestroyingRun&)>
Socks5(bool usercode, std::vector<std::pair<std::size_t, std::string>> script) {
    // The script is copied into the closure, so the returned driver outlives the initializer list
    // it came from.
    return [usercode, script](DestroyingRun& run) {
        if (usercode)
            WithUsercode(run);
        run.ConnectThroughProxy("5");
        for (const auto& [requestLength, reply] : script)
            run.Exchange(requestLength, reply);
    };
}

// The greeting reply picks method 0, no authentication; "data" follows the grant in the same send,
// for the DataWithTheReply case.
const auto Socks5Granting =
    Socks5(false, {{Greeting, Bytes({5, 0})}, {Socks5Request, Socks5Granted + "data"}});
// Method 2 asks for user and password, and the reply {1, 0} accepts them before the connect is
// granted.
const auto Socks5Authenticating = Socks5(
    true,
    {{Greeting, Bytes({5, 2})}, {UsercodeRequest, Bytes({1, 0})}, {Socks5Request, Socks5Granted}});
// A greeting reply with version 4 where 5 belongs.
const auto Socks5WrongVersion = Socks5(false, {{Greeting, Bytes({4, 0})}});

const DestroyCase kSocksCases[] = {
    {"ProxyConnected", "ChangeState wsConnecting>wsConnected", Socks5Granting},
    {"SocksConnected", "SocksConnected 0", Socks5Granting},
    {"GreetingSent", "SendData 3", Socks5Granting},
    {"RequestSent", "SendData 19", Socks5Granting},
    {"SessionConnected", "SessionConnected 0", Socks5Granting},
    {"DataWithTheReply", "DataAvailable [data]", Socks5Granting},
    {"AuthStart", "SocksAuthState start", Socks5Authenticating},
    {"AuthSuccess", "SocksAuthState success", Socks5Authenticating},
    {"AuthNotRequired", "SocksAuthState notRequired", Socks5(true, {{Greeting, Bytes({5, 0})}})},
    {"AuthFailure", "SocksAuthState failure",
     [](auto& run) {
         // The proxy asks for user and password, reads the 6-byte usercode request and hangs up
         // without an answer.
         Socks5(true, {{Greeting, Bytes({5, 2})}})(run);
         run.peer.Read(UsercodeRequest);
         run.peer.Close();
     }},
    {"SocksError", "SocksError 20002", Socks5WrongVersion},
    {"SessionConnectedWithTheError", "SessionConnected 20002", Socks5WrongVersion},
    {"ClosedAfterTheError", "ChangeState wsConnected>wsClosed", Socks5WrongVersion},
    {"SessionClosedAfterTheError", "SessionClosed 20002", Socks5WrongVersion},
    {"Socks5ReplyError", "SocksError 20004",
     Socks5(false,
            {{Greeting, Bytes({5, 0})}, {Socks5Request, Bytes({5, 1, 0, 1, 0, 0, 0, 0, 0, 0})}})},
    {"Socks4ReplyError", "SocksError 20016",
     [](auto& run) {
         run.ConnectThroughProxy("4", "127.0.0.1");
         // Reply code 91 is the SOCKS 4 refusal of the request.
         run.Exchange(Socks4Request, Bytes({0, 91, 0, 0, 0, 0, 0, 0}));
     }},
    {"Socks4LocalResolution", "SocksError 20017",
     [](auto& run) { run.ConnectThroughProxy("4", "300.1.1.1"); }},
    {"ClosedAfterTheLocalResolution", "ChangeState wsConnected>wsClosed",
     [](auto& run) { run.ConnectThroughProxy("4", "300.1.1.1"); }},
};

INSTANTIATE_TEST_SUITE_P(Socks, DestroyInsideEventTest, ::testing::ValuesIn(kSocksCases),
                         [](const auto& info) { return std::string(info.param.name); });

void InLineMode(DestroyingRun& run) {
    // Line mode is set before connecting, so the very first bytes received are already split into
    // lines.
    run.WithSocket([](TUSocket& socket) { socket.SetLineMode(true); });
}

const DestroyCase kLineCases[] = {
    {"FirstOfTwoLines", "DataAvailable [one\r\n]",
     [](auto& run) {
         InLineMode(run);
         // Both lines arrive in one send; "destroyed" staying last shows "two" was not handed out
         // after the first line's handler deleted the socket.
         ConnectAndSend(run, "one\r\ntwo\r\n");
     }},
    {"LineLimitExceeded", "LineLimitExceeded",
     [](auto& run) {
         InLineMode(run);
         // Eight bytes without a line break against a limit of 4.
         run.WithSocket([](TUSocket& socket) { socket.SetLineLimit(4); });
         ConnectAndSend(run, "abcdefgh");
     }},
    {"Echo", "SendData 3",
     [](auto& run) {
         InLineMode(run);
         // The trigger "SendData 3" is the echo of the three bytes "abc".
         run.WithSocket([](TUSocket& socket) { socket.SetLineEcho(true); });
         ConnectAndSend(run, "abc");
     }},
    {"LastLineOnClose", "DataAvailable [last]",
     [](auto& run) {
         InLineMode(run);
         ConnectAndSend(run, "last");
         // The peer's close makes the unterminated "last" come out as a final line.
         run.peer.Close();
     }},
    {"HeldBytesOfferedAgain", "DataAvailable [held]",
     [](auto& run) {
         InLineMode(run);
         ConnectAndSend(run, "held");
         // Settle lets "held" arrive and stay held for want of a line break; turning line mode off
         // then offers it again.
         Settle();
         run.WithSocket([](TUSocket& socket) { socket.SetLineMode(false); });
     }},
};

INSTANTIATE_TEST_SUITE_P(Line, DestroyInsideEventTest, ::testing::ValuesIn(kLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace corvex::net
