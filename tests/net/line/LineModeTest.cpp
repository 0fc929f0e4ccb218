// Line mode on a loopback connection: lines split across reads and several in one read,
// reads in pieces, the line limit, the last line at close, switching the mode inside a
// handler, editing and echo.

#include "support/USocketTestSupport.h"

#include <gtest/gtest.h>

namespace corvex::net {
namespace {

using test::ConnectedPair;
using test::EventLog;
using test::RunUntil;
using test::Settle;
using Lines = std::vector<std::string>;

// Members are declared log then pair, so log exists before pair is given its address.
class LineModeTest : public ::testing::Test {
protected:
    LineModeTest() : pair(&log) {
        // Waits for the connection's own events and then clears the log, so each test sees only
        // what it causes.
        Settle();
        log.lines.clear();
        socket().SetLineMode(true);
        // Each delivery as "<RcvdCount>:<the text read>".
        socket().OnDataAvailable = [this](TCustomUSocket& sender, std::uint16_t) {
            // The count is read before ReceiveStr, because reading consumes the pending line.
            const int count = sender.RcvdCount();
            const std::string text = sender.ReceiveStr();
            Deliver(std::to_string(count) + ":" + text);
        };
    }

    TUSocket& socket() { return pair.socket; }
    void Deliver(const std::string& line) {
        deliveries.push_back(line);
        log.Add("Data " + line);
    }
    void Send(const std::string& bytes) { ASSERT_TRUE(pair.peer.SendAll(bytes)); }
    // Sends bytes and lets the socket handle them.
    void SendAndSettle(const std::string& bytes) {
        Send(bytes);
        Settle();
    }
    // Waits for at least count deliveries, not exactly count.
    bool Delivered(std::size_t count) {
        return RunUntil([&] { return deliveries.size() >= count; });
    }

    EventLog log;
    ConnectedPair pair;
    Lines deliveries;
};

TEST_F(LineModeTest, ALineEndSplitBetweenTwoReadsIsFound) {
    SendAndSettle("abc\r");
    EXPECT_TRUE(deliveries.empty());
    // An incomplete line is not offered and not counted. Five bytes are offered only when the "\n"
    // arrives, and "xyz" stays held.
    EXPECT_EQ(socket().RcvdCount(), 0);
    Send("\nxyz");
    ASSERT_TRUE(Delivered(1));
    Settle();
    EXPECT_EQ(deliveries, (Lines{"5:abc\r\n"}));
}

TEST_F(LineModeTest, TwoLinesInOneReadAreTwoDeliveries) {
    Send("one\r\ntwo!\r\n");
    ASSERT_TRUE(Delivered(2));
    EXPECT_EQ(deliveries, (Lines{"5:one\r\n", "6:two!\r\n"}));
}

TEST_F(LineModeTest, AnyLineEndWorks) {
    socket().SetLineEnd("<>");
    SendAndSettle("a<");
    Send(">b<>c");
    ASSERT_TRUE(Delivered(2));
    // The end "<>" is split across reads, as "a<" and ">b<>c". "c" is still held when the two
    // lines have been delivered.
    EXPECT_EQ(deliveries, (Lines{"3:a<>", "3:b<>"}));
}

// Each call reads two bytes. RcvdCount shows what is left of the current line, for example 9 − 2 =
// 7 after "ab". The handler is called again until the line is used up, and no read crosses a line
// end.
TEST_F(LineModeTest, AHandlerReadingInPiecesGetsExactlyTheLine) {
    socket().OnDataAvailable = [this](TCustomUSocket& sender, std::uint16_t) {
        char piece[2];
        const int n = sender.Receive(piece, sizeof piece);
        Deliver(std::string(piece, static_cast<std::size_t>(std::max(n, 0))) + "|" +
                std::to_string(sender.RcvdCount()));
    };
    Send("abcdefg\r\nxy\r\n");
    ASSERT_TRUE(Delivered(7));
    EXPECT_EQ(deliveries, (Lines{"ab|7", "cd|5", "ef|3", "g\r|1", "\n|0", "xy|2", "\r\n|0"}));
}

// Ten bytes stay within the limit. The eleventh fires the handler with length 11 and clearData
// true by default, and the bytes are discarded, so "b\r\n" is delivered alone.
TEST_F(LineModeTest, TheLimitFiresAboveItsValueAndDiscardsTheBytes) {
    socket().SetLineLimit(10);
    Lines limits;
    socket().OnLineLimitExceeded = [&](TCustomUSocket&, int length, bool& clearData) {
        limits.push_back(std::to_string(length) + (clearData ? " clear" : " keep"));
    };
    SendAndSettle("0123456789");
    EXPECT_TRUE(limits.empty()) << "ten bytes are within the limit";
    Send("a");
    ASSERT_TRUE(RunUntil([&] { return !limits.empty(); }));
    EXPECT_EQ(limits, (Lines{"11 clear"}));
    Send("b\r\n");
    ASSERT_TRUE(Delivered(1));
    EXPECT_EQ(deliveries, (Lines{"3:b\r\n"}));
}

TEST_F(LineModeTest, TheLimitAlsoHoldsWhileALineWaitsUnread) {
    socket().SetLineLimit(10);
    Lines limits;
    socket().OnLineLimitExceeded = [&](TCustomUSocket&, int length, bool& clearData) {
        limits.push_back(std::to_string(length) + (clearData ? " clear" : " keep"));
    };
    // The handler ignores data until reading is set, which leaves the two complete lines held.
    bool reading = false;
    const auto deliverEachLine = socket().OnDataAvailable;
    socket().OnDataAvailable = [&](TCustomUSocket& sender, std::uint16_t error) {
        if (reading)
            deliverEachLine(sender, error);
    };
    // Only the 10 bytes after the held lines are measured against the limit, so "a" makes 11.
    // After that, one arrival delivers both held lines followed by "b\r\n".
    SendAndSettle("first\r\nsecond\r\n0123456789");
    EXPECT_TRUE(limits.empty()) << "ten bytes behind the lines are within the limit";
    Send("a");
    ASSERT_TRUE(RunUntil([&] { return !limits.empty(); }));
    EXPECT_EQ(limits, (Lines{"11 clear"}));
    reading = true;
    Send("b\r\n");
    ASSERT_TRUE(Delivered(3));
    EXPECT_EQ(deliveries, (Lines{"7:first\r\n", "8:second\r\n", "3:b\r\n"}));
}

TEST_F(LineModeTest, AHandlerCanKeepTheBytesAndIsAskedAgainAtEachArrival) {
    socket().SetLineLimit(10);
    Lines limits;
    socket().OnLineLimitExceeded = [&](TCustomUSocket&, int length, bool& clearData) {
        limits.push_back(std::to_string(length));
        // Keeping the bytes makes the socket ask again at each arrival with the grown length: 11,
        // then 12. The line is finally delivered with all 14 bytes.
        clearData = false;
    };
    SendAndSettle("0123456789a");
    SendAndSettle("b");
    Send("\r\n");
    ASSERT_TRUE(Delivered(1));
    EXPECT_EQ(limits, (Lines{"11", "12"}));
    EXPECT_EQ(deliveries, (Lines{"14:0123456789ab\r\n"}));
}

TEST_F(LineModeTest, ALineWithItsEndMayReachTheLimit) {
    socket().SetLineLimit(10);
    int exceeded = 0;
    socket().OnLineLimitExceeded = [&](TCustomUSocket&, int, bool&) { ++exceeded; };
    // Ten bytes plus the line end make 12 bytes in all, yet the limit of 10 is not reported.
    Send("0123456789\r\n");
    ASSERT_TRUE(Delivered(1));
    EXPECT_EQ(exceeded, 0);
}

TEST_F(LineModeTest, ACloseFromTheLimitHandlerDeliversNothing) {
    socket().SetLineLimit(4);
    socket().OnLineLimitExceeded = [](TCustomUSocket& sender, int, bool&) { sender.Close(); };
    Send("too long");
    ASSERT_TRUE(RunUntil([&] { return socket().State() == wsClosed; }));
    EXPECT_TRUE(deliveries.empty());
}

// The partial line is delivered once, before the session-closed event.
TEST_F(LineModeTest, ThePeersCloseDeliversThePartialLastLineOnce) {
    Send("done\r\npartial");
    ASSERT_TRUE(Delivered(1));
    pair.peer.Close();
    ASSERT_TRUE(RunUntil([&] { return socket().State() == wsClosed; }));
    EXPECT_EQ(log.lines,
              (Lines{"Data 6:done\r\n", "Data 7:partial", "SessionClosed 0 in wsConnected",
                     "ChangeState wsConnected>wsClosed"}));
}

// A local close changes the state first, then delivers the partial line, then reports the session
// closed while already in wsClosed.
TEST_F(LineModeTest, ALocalCloseDeliversThePartialLastLineToo) {
    SendAndSettle("partial");
    socket().Close();
    EXPECT_EQ(log.lines, (Lines{"ChangeState wsConnected>wsClosed", "Data 7:partial",
                                "SessionClosed 0 in wsClosed"}));
}

TEST_F(LineModeTest, SwitchingOffInsideAHandlerLeavesTheRestOfTheLineAsPlainData) {
    std::string plain;
    std::string lineStart;
    socket().OnDataAvailable = [&](TCustomUSocket& sender, std::uint16_t) {
        // ReadCount is 0 only on the first call. That call reads three bytes of the line and turns
        // line mode off.
        if (sender.ReadCount() == 0) {
            char head[3];
            lineStart.assign(head, static_cast<std::size_t>(sender.Receive(head, sizeof head)));
            static_cast<TUSocket&>(sender).SetLineMode(false);
            return;
        }
        plain += sender.ReceiveStr();
    };
    Send("abcdef\r\nghi");
    // The rest of that line, and the bytes after it, now arrive as plain data.
    ASSERT_TRUE(RunUntil([&] { return plain == "def\r\nghi"; }));
    Send("jkl");
    ASSERT_TRUE(RunUntil([&] { return plain == "def\r\nghijkl"; }));
    EXPECT_EQ(lineStart, "abc");
}

TEST_F(LineModeTest, HeldBytesAreOfferedAgainUnderTheNewMode) {
    socket().OnDataAvailable = [this](TCustomUSocket& sender, std::uint16_t) {
        auto& self = static_cast<TUSocket&>(sender);
        if (!self.LineMode()) {
            // Plain data: the bytes the line buffer holds are not in the count; back to lines.
            Deliver("plain " + std::to_string(self.RcvdCount()));
            self.SetLineMode(true);
            return;
        }
        Deliver(self.ReceiveStr());
        if (deliveries.size() == 1)
            self.SetLineMode(false);
    };
    Send("aa\r\nbb\r\ncc\r\n");
    ASSERT_TRUE(Delivered(4));
    Settle();
    EXPECT_EQ(deliveries, (Lines{"aa\r\n", "plain 0", "bb\r\n", "cc\r\n"}));
}

TEST_F(LineModeTest, WithoutAHandlerLinesAreDropped) {
    socket().OnDataAvailable = nullptr;
    // With no handler the two complete lines are dropped. "part" stays held and joins the next
    // arrival.
    SendAndSettle("one\r\ntwo\r\npart");
    socket().OnDataAvailable = [this](TCustomUSocket& sender, std::uint16_t) {
        Deliver(sender.ReceiveStr());
    };
    Send("ial\r\n");
    ASSERT_TRUE(Delivered(1));
    EXPECT_EQ(deliveries, (Lines{"partial\r\n"}));
}

TEST_F(LineModeTest, ALineAHandlerDoesNotReadWaitsForTheNextArrival) {
    int calls = 0;
    socket().OnDataAvailable = [&](TCustomUSocket& sender, std::uint16_t) {
        // The first call leaves "one\r\n" unread. It is offered again only when "two\r\n" arrives,
        // and then both lines are read.
        if (++calls > 1)
            Deliver(sender.ReceiveStr());
    };
    SendAndSettle("one\r\n");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(socket().RcvdCount(), 5) << "the line is still pending";
    Send("two\r\n");
    ASSERT_TRUE(Delivered(2));
    EXPECT_EQ(deliveries, (Lines{"one\r\n", "two\r\n"}));
}

TEST_F(LineModeTest, AnEmptyLineEndMeansPlainMode) {
    // An empty line end turns line mode off in effect: all 8 bytes come in one delivery and are
    // counted together.
    socket().SetLineEnd("");
    Send("abc\r\ndef");
    ASSERT_TRUE(Delivered(1));
    EXPECT_EQ(deliveries, (Lines{"8:abc\r\ndef"}));
}

TEST_F(LineModeTest, EditingAppliesBackspaceAndEchoSendsEachByteAlone) {
    socket().SetLineEdit(true);
    socket().SetLineEcho(true);
    Lines sends;
    socket().OnSendData = [&](TCustomUSocket&, int bytes) {
        sends.push_back(std::to_string(bytes));
    };
    Send("ab\bc\r\n");
    ASSERT_TRUE(Delivered(1));
    EXPECT_EQ(deliveries, (Lines{"4:ac\r\n"}));
    EXPECT_EQ(pair.peer.Read(8), "ab\b \bc\r\n");
    // Each echo piece is its own send: a, b, the three-byte "\b \b", c, \r and \n.
    EXPECT_EQ(sends, (Lines{"1", "1", "3", "1", "1", "1"}));
}

TEST_F(LineModeTest, BackspaceReachesBytesOfEarlierReadsButNotBeforeTheLine) {
    socket().SetLineEdit(true);
    // The two leading backspaces have nothing to erase. The next two erase "xy" from the earlier
    // read, leaving "z\r\n".
    SendAndSettle("\b\bxy");
    Send("\b\bz\r\n");
    ASSERT_TRUE(Delivered(1));
    EXPECT_EQ(deliveries, (Lines{"3:z\r\n"}));
}

TEST_F(LineModeTest, TabFillsWithSpacesToTheNextMultipleOfEight) {
    socket().SetLineEdit(true);
    socket().SetLineEcho(true);
    // Three letters plus five spaces reach column 8. A tab at the start of the next line gives
    // eight spaces, so each line is 11 bytes.
    Send("abc\tz\r\n\tq\r\n");
    ASSERT_TRUE(Delivered(2));
    EXPECT_EQ(deliveries, (Lines{"11:abc     z\r\n", "11:        q\r\n"}));
    EXPECT_EQ(pair.peer.Read(22), "abc     z\r\n        q\r\n");
}

// Without editing, the backspace stays in the data and the echo returns all six bytes in a single
// send.
TEST_F(LineModeTest, EchoWithoutEditingSendsTheBytesBackInOneSend) {
    socket().SetLineEcho(true);
    Lines sends;
    socket().OnSendData = [&](TCustomUSocket&, int bytes) {
        sends.push_back(std::to_string(bytes));
    };
    Send("ab\bc\r\n");
    ASSERT_TRUE(Delivered(1));
    EXPECT_EQ(deliveries, (Lines{"6:ab\bc\r\n"}));
    EXPECT_EQ(pair.peer.Read(6), "ab\bc\r\n");
    EXPECT_EQ(sends, (Lines{"6"}));
}

} // namespace
} // namespace corvex::net
