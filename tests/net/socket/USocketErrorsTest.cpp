/*
 * Checks how socket errors become text and exceptions. SocketErrorDesc maps a code to a fixed
 * description. ReportSocketError builds a message from the last platform error and the failing
 * function's name, and throws ESocketException unless an OnError handler is set. Exceptions raised
 * while the loop handles the socket's messages go to OnBgException, whose canClose decides whether
 * the socket is aborted. Exceptions from OnDataAvailable are the exception: the background handler
 * never sees them.
 */
#include "support/USocketTestSupport.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace corvex::net {
namespace {

using test::ConnectedPair;
using test::EventLog;
using test::RunUntil;
using test::Settle;

// Each row gives a code and its exact text. The last four rows are codes with no entry, and they
// fall back to one shared text. For example, 10072 has no text even though 10071 has one.
TEST(SocketErrorDescTest, KnownAndUnknownCodes) {
    const struct {
        int code;
        const char* text;
    } cases[] = {
        {0, "No Error"},
        {10004, "Interrupted system call"},
        {10035, "Operation would block"},
        {10047, "Address family not supported by protocol family"},
        {10054, "Connection reset by peer"},
        {10058, "Can't send after socket shutdown"},
        {10059, "Too many references: can't splice"},
        {10061, "Connection refused"},
        {10071, "Too many levels of remote in path"},
        {10092, "WinSock DLL cannot support this application"},
        {10093, "WinSock not initialized"},
        {11001, "Host not found"},
        {11004, "No Data"},
        {10000, "Not a WinSock error"},
        {-1, "Not a WinSock error"},
        {10072, "Not a WinSock error"},
        {11005, "Not a WinSock error"},
    };
    // Streaming the code names the failing row in the assertion message.
    for (const auto& c : cases)
        EXPECT_EQ(SocketErrorDesc(c.code), c.text) << c.code;
}

// Counts each code from 0 to 11999 whose text differs from the fallback. The count of 51 pins the
// table's size, so adding or dropping an entry breaks this test.
TEST(SocketErrorDescTest, FiftyOneCodesHaveTexts) {
    int known = 0;
    for (int code = 0; code < 12000; ++code)
        known += SocketErrorDesc(code) != "Not a WinSock error";
    EXPECT_EQ(known, 51);
}

// Exposes the reporting routine.
class ReportingSocket : public TUSocket {
public:
    using TCustomUSocket::ReportSocketError;
};

TEST(SocketErrorReportTest, PlatformErrorTextNamesCodeFunctionAndDescription) {
    ReportingSocket socket;
    // The report reads the platform's last error, so it must be set just before the call. The
    // message is "Error <code> in function <name>", then CRLF, then the description.
    ws::WSASetLastError(WSAECONNREFUSED);
    try {
        socket.ReportSocketError("Connect");
        FAIL() << "no exception";
    } catch (const ESocketException& e) {
        EXPECT_STREQ(e.what(), "Error 10061 in function Connect\r\nConnection refused");
    }
    // LastError still holds the reported code after the throw.
    EXPECT_EQ(socket.LastError(), WSAECONNREFUSED);
}

// No port is set, so Connect fails. With OnError set, the handler runs once in place of a throw.
// This failure carries no platform code, so LastError stays 0 and the socket stays wsClosed.
TEST(SocketErrorReportTest, OnErrorReplacesTheExceptionAndLeavesLastErrorAlone) {
    TUSocket socket;
    int errors = 0;
    socket.OnError = [&](TCustomUSocket& sender) {
        EXPECT_EQ(&sender, &socket);
        ++errors;
    };
    socket.SetAddr("127.0.0.1");
    EXPECT_NO_THROW(socket.Connect());
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(socket.LastError(), 0);
    EXPECT_EQ(socket.State(), wsClosed);
}

// The same failure without OnError throws "<function>: <reason>", with no code. The catch checks
// the text and then rethrows, so EXPECT_THROW still sees the type.
TEST(SocketErrorReportTest, WithoutOnErrorTheReportRaises) {
    TUSocket socket;
    socket.SetAddr("127.0.0.1");
    EXPECT_THROW(
        {
            try {
                socket.Connect();
            } catch (const ESocketException& e) {
                EXPECT_STREQ(e.what(), "Connect: No Port Specified");
                throw;
            }
        },
        ESocketException);
}

// A MsgTestException posted to the socket's notify window makes the socket raise "Test exception
// in USocket" while the loop handles it. With no OnBgException set, the socket is aborted, and the
// last event logged is SessionClosed with error 0.
TEST(BackgroundExceptionTest, TestMessageAbortsTheSocketWithoutAHandler) {
    EventLog log;
    ConnectedPair pair(&log);
    ASSERT_EQ(pair.socket.State(), wsConnected);
    EventLoop::Current().Post(pair.socket.NotifyWindow(), Message{MsgTestException, 0, 0, 0});
    ASSERT_TRUE(RunUntil([&] { return pair.socket.State() == wsClosed; }));
    EXPECT_EQ(log.lines.back(), "SessionClosed 0 in wsClosed");
}

TEST(BackgroundExceptionTest, HandlerSeesTheExceptionAndMayKeepTheSocketOpen) {
    ConnectedPair pair;
    std::string seen;
    // Clearing canClose is what keeps the connection in wsConnected.
    pair.socket.OnBgException = [&](TCustomUSocket&, const std::exception& e, bool& canClose) {
        seen = e.what();
        canClose = false;
    };
    EventLoop::Current().Post(pair.socket.NotifyWindow(), Message{MsgTestException, 0, 0, 0});
    ASSERT_TRUE(RunUntil([&] { return !seen.empty(); }));
    EXPECT_EQ(seen, "Test exception in USocket");
    EXPECT_EQ(pair.socket.State(), wsConnected);
}

// The handler sets canClose and then throws its own exception. The loop keeps running and the
// socket still reaches wsClosed.
TEST(BackgroundExceptionTest, ThrowingBgHandlerStillAborts) {
    ConnectedPair pair;
    pair.socket.OnBgException = [](TCustomUSocket&, const std::exception&, bool& canClose) {
        canClose = true;
        throw std::runtime_error("handler failed too");
    };
    EventLoop::Current().Post(pair.socket.NotifyWindow(), Message{MsgTestException, 0, 0, 0});
    EXPECT_TRUE(RunUntil([&] { return pair.socket.State() == wsClosed; }));
}

// An exception from OnSessionConnected reaches OnBgException with its own message. canClose =
// false leaves the session connected.
TEST(BackgroundExceptionTest, ExceptionInSessionConnectedGoesToTheBgHandler) {
    test::LoopbackListener listener;
    TUSocket socket;
    int bgCalls = 0;
    socket.OnSessionConnected = [](TCustomUSocket&, std::uint16_t) {
        throw std::runtime_error("boom");
    };
    socket.OnBgException = [&](TCustomUSocket&, const std::exception& e, bool& canClose) {
        EXPECT_STREQ(e.what(), "boom");
        ++bgCalls;
        canClose = false;
    };
    socket.SetAddr("127.0.0.1");
    socket.SetPort(listener.PortText());
    socket.Connect();
    // Keeps the accepted end alive for the rest of the test.
    auto peer = listener.Accept();
    ASSERT_TRUE(RunUntil([&] { return bgCalls == 1; }));
    EXPECT_EQ(socket.State(), wsConnected);
}

// An exception thrown from OnDataAvailable is dropped. It neither reaches OnBgException nor closes
// the socket, and the next arrival runs the handler again, so calls reaches 2.
TEST(BackgroundExceptionTest, ExceptionInDataAvailableIsDroppedAndTheNextArrivalRaisesAgain) {
    ConnectedPair pair;
    int calls = 0;
    bool bg = false;
    pair.socket.OnBgException = [&](TCustomUSocket&, const std::exception&, bool&) { bg = true; };
    pair.socket.OnDataAvailable = [&](TCustomUSocket& sender, std::uint16_t) {
        char buffer[16];
        sender.Receive(buffer, sizeof buffer);
        ++calls;
        throw std::runtime_error("reader failed");
    };
    pair.peer.SendAll("one");
    ASSERT_TRUE(RunUntil([&] { return calls == 1; }));
    pair.peer.SendAll("two");
    ASSERT_TRUE(RunUntil([&] { return calls == 2; }));
    // Lets the loop run on, so a late background call would still set bg before the check.
    Settle();
    EXPECT_FALSE(bg);
    EXPECT_EQ(pair.socket.State(), wsConnected);
}

} // namespace
} // namespace corvex::net
