/*
 * Checks how host, port and protocol texts are resolved, which texts count as dotted addresses,
 * how the address setters store and guard their values, and how DNS lookups on a TUSocket report
 * back. MessageOf turns a thrown ESocketException into its text, so each refusal can be compared
 * word for word. The lookup tests attach an EventLog to record events in order. RunUntil pumps the
 * event loop until the awaited event arrives, and Settle then lets any late notification run, so a
 * test can show that nothing more was raised.
 */
#include "support/USocketTestSupport.h"

#include <gtest/gtest.h>

namespace corvex::net {
namespace {

using test::EventLog;
using test::RunUntil;
using test::Settle;

// Returns the what() text of an ESocketException thrown by the action. Other exception types pass
// through. If the action returns normally it gives "(no exception)", so a missed throw shows up as
// a text mismatch rather than a silent pass.
std::string MessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const ESocketException& e) {
        return e.what();
    }
    return "(no exception)";
}

// The table shows that blanks around the text are accepted. It is refused on blanks inside it,
// trailing text, empty or blank input, three or five parts, an empty part, or a part above 255.
// The twenty-digit part checks that a huge value is refused and does not wrap into range.
TEST(IsDottedAddressTest, Cases) {
    const struct {
        const char* text;
        bool dotted;
    } cases[] = {
        {"10.0.0.1", true},
        {"  10.0.0.1  ", true},
        {"255.255.255.255", true},
        {"0.0.0.0", true},
        {"10.0.0", false},
        {"10.0.0.1.5", false},
        {"256.1.1.1", false},
        {"1.1.1.256", false},
        {".1.2.3", false},
        {"1..2.3", false},
        {"1.2.3.4x", false},
        {"1.2.3.", false},
        {"1.2 .3.4", false},
        {"1.2. 3.4", false},
        {"host.example", false},
        {"", false},
        {"   ", false},
        {"1.2.3.4 x", false},
        {"99999999999999999999.1.1.1", false},
    };
    // Quoting the text in the failure message makes leading and trailing blanks visible.
    for (const auto& c : cases)
        EXPECT_EQ(IsDottedAddress(c.text), c.dotted) << '"' << c.text << '"';
}

TEST(ResolveHostTest, DottedAddressesAndTheirLimits) {
    // The result is in network byte order, hence htonl on the expected loopback value. The
    // all-ones address reads the same in either byte order. "localhost" is not dotted, so it goes
    // through the host lookup.
    EXPECT_EQ(USocketResolveHost("127.0.0.1"), htonl(INADDR_LOOPBACK));
    EXPECT_EQ(USocketResolveHost(" 127.0.0.1 "), htonl(INADDR_LOOPBACK));
    EXPECT_EQ(USocketResolveHost("255.255.255.255"), 0xFFFFFFFFu);
    EXPECT_EQ(USocketResolveHost("localhost"), htonl(INADDR_LOOPBACK));
}

// An empty name and a 257-character name fail a length check with "Invalid Hostname" before any
// lookup is tried. rfind(prefix, 0) == 0 tests only that the message starts with the prefix,
// because the error number after "Error #" comes from the platform.
TEST(ResolveHostTest, Refusals) {
    EXPECT_EQ(MessageOf([] { USocketResolveHost(""); }),
              "USocketResolveHost: '' Invalid Hostname.");
    const std::string tooLong(257, 'a');
    EXPECT_EQ(MessageOf([&] { USocketResolveHost(tooLong); }),
              "USocketResolveHost: '" + tooLong + "' Invalid Hostname.");
    // 256 characters pass the length check and reach the host lookup, which fails.
    const std::string longest(256, 'a');
    EXPECT_EQ(
        MessageOf([&] {
            USocketResolveHost(longest);
        }).rfind("USocketResolveHost: Cannot convert host address '" + longest + "', Error #", 0),
        0u);
    // Not dotted, so it is a name; the lookup fails with the platform's code.
    const std::string text = MessageOf([] { USocketResolveHost("300.1.1.1"); });
    // Streaming the whole text shows the actual message when the prefix does not match.
    EXPECT_EQ(text.rfind("USocketResolveHost: Cannot convert host address '300.1.1.1', Error #", 0),
              0u)
        << text;
}

// Digits are read as a leading number, so "80abc" gives 80. Texts that are not numbers go through
// the service lookup, so "http" gives 80. An empty port or an empty protocol each has its own
// refusal text.
TEST(ResolvePortTest, NumbersNamesAndRefusals) {
    EXPECT_EQ(USocketResolvePort("5900", "tcp"), 5900);
    EXPECT_EQ(USocketResolvePort("80abc", "tcp"), 80);
    EXPECT_EQ(USocketResolvePort("70000", "tcp"), 70000) << "callers keep the low 16 bits";
    EXPECT_EQ(USocketResolvePort("http", "tcp"), 80);
    // 31 characters is within the length limit, while 32 in the next check is refused. Only the
    // absence of a throw is checked, not the value.
    EXPECT_NO_THROW(USocketResolvePort(std::string(31, '1'), "tcp"));
    EXPECT_EQ(MessageOf([] { USocketResolvePort(std::string(32, '1'), "tcp"); }),
              "USocketResolvePort: Invalid Port.");
    EXPECT_EQ(MessageOf([] { USocketResolvePort("", "tcp"); }),
              "USocketResolvePort: Invalid Port.");
    EXPECT_EQ(MessageOf([] { USocketResolvePort("80", ""); }),
              "USocketResolvePort: Invalid Proto.");
    EXPECT_EQ(MessageOf([] {
                  USocketResolvePort("no-such-service-x", "tcp");
              }).rfind("USocketResolvePort: Cannot convert port 'no-such-service-x', Error #", 0),
              0u);
}

// Protocol names are trimmed and looked up, so " udp " gives 17. A leading number is read on its
// own, so "17x" gives 17. An empty text and a 32-character text are refused before any lookup, and
// an unknown name fails with a prefix whose error number varies.
TEST(ResolveProtoTest, NumbersNamesAndRefusals) {
    EXPECT_EQ(USocketResolveProto("tcp"), 6);
    EXPECT_EQ(USocketResolveProto(" udp "), 17);
    EXPECT_EQ(USocketResolveProto("17x"), 17);
    EXPECT_EQ(MessageOf([] { USocketResolveProto(""); }), "USocketResolveProto: Invalid Protocol.");
    EXPECT_EQ(MessageOf([] { USocketResolveProto(std::string(32, 't')); }),
              "USocketResolveProto: Invalid Protocol.");
    EXPECT_EQ(MessageOf([] {
                  USocketResolveProto("nosuchproto");
              }).rfind("USocketResolveProto: Cannot convert protocol 'nosuchproto', Error #", 0),
              0u);
}

TEST(AddressSettersTest, TrimmedStoredAndLockedWhileOpen) {
    TUSocket socket;
    socket.SetAddr("  localhost  ");
    EXPECT_EQ(socket.Addr(), "localhost");
    socket.SetPort(" 5900 ");
    EXPECT_EQ(socket.Port(), "5900");
    socket.SetProto(" udp ");
    EXPECT_EQ(socket.Proto(), "udp");
    socket.SetLocalAddr("");
    EXPECT_EQ(socket.LocalAddr(), "0.0.0.0");
    socket.SetLocalPort(" 0 ");
    EXPECT_EQ(socket.LocalPort(), " 0 ");
}

// On a connected socket, setting a property to its current value is accepted without an exception.
// Any other value throws a per-property "Cannot change ... if not closed" text. The last checks
// show that the refused calls left Addr, Port and Proto unchanged.
TEST(AddressSettersTest, ChangesWhileConnectedAreRefused) {
    test::ConnectedPair pair;
    TUSocket& socket = pair.socket;
    const std::string port = socket.Port();
    EXPECT_NO_THROW(socket.SetAddr("127.0.0.1")) << "the same value is accepted silently";
    EXPECT_NO_THROW(socket.SetPort(port));
    const struct {
        std::function<void()> set;
        const char* text;
    } cases[] = {
        {[&] { socket.SetAddr("10.0.0.1"); }, "Cannot change Addr if not closed"},
        {[&] { socket.SetPort("1"); }, "Cannot change Port if not closed"},
        {[&] { socket.SetProto("udp"); }, "Cannot change Proto if not closed"},
        {[&] { socket.SetLocalAddr("127.0.0.1"); }, "Cannot change LocalAddr if not closed"},
        {[&] { socket.SetLocalPort("1"); }, "Cannot change LocalPort if not closed"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MessageOf(c.set), c.text);
    EXPECT_EQ(socket.Addr(), "127.0.0.1");
    EXPECT_EQ(socket.Port(), port);
    EXPECT_EQ(socket.Proto(), "tcp");
}

// A dotted address needs no lookup: DnsLookupDone 0 is raised before DnsLookup returns, and the
// result list holds just that address.
TEST(DnsLookupTest, DottedAddressCompletesBeforeReturning) {
    EventLog log;
    TUSocket socket;
    log.Attach(socket);
    socket.DnsLookup("192.168.1.10");
    ASSERT_EQ(log.lines, std::vector<std::string>{"DnsLookupDone 0"});
    EXPECT_EQ(socket.DnsResult(), "192.168.1.10");
    EXPECT_EQ(socket.DnsResultList(), std::vector<std::string>{"192.168.1.10"});
}

// A name lookup returns at once with nothing logged. Its completion is raised only when the loop
// runs, and the list may hold more than one address, so only its first entry is compared.
TEST(DnsLookupTest, NameCompletesLaterFromTheLoop) {
    EventLog log;
    TUSocket socket;
    log.Attach(socket);
    socket.DnsLookup("localhost");
    EXPECT_TRUE(log.lines.empty());
    ASSERT_TRUE(RunUntil([&] { return !log.lines.empty(); }));
    EXPECT_EQ(log.lines, std::vector<std::string>{"DnsLookupDone 0"});
    EXPECT_EQ(socket.DnsResult(), "127.0.0.1");
    ASSERT_FALSE(socket.DnsResultList().empty());
    EXPECT_EQ(socket.DnsResultList().front(), "127.0.0.1");
}

// Only the start of the logged line is compared. The failed lookup leaves DnsResult empty.
TEST(DnsLookupTest, UnknownNameEndsWithTheLookupError) {
    EventLog log;
    TUSocket socket;
    log.Attach(socket);
    socket.DnsLookup("no-such-host.invalid");
    ASSERT_TRUE(RunUntil([&] { return !log.lines.empty(); }));
    EXPECT_EQ(log.lines.front().rfind("DnsLookupDone 110", 0), 0u) << log.lines.front();
    EXPECT_EQ(socket.DnsResult(), "");
}

// Whether an invalid name throws depends on OnError. Without a handler, DnsLookup throws and
// raises no event. With one, OnError runs first and then DnsLookupDone 10022 is raised, both
// before the call returns.
TEST(DnsLookupTest, EmptyNameRaisesOrReportsThen10022) {
    EventLog log;
    TUSocket socket;
    log.Attach(socket);
    EXPECT_EQ(MessageOf([&] { socket.DnsLookup(""); }), "DNS lookup: invalid host name.");
    EXPECT_TRUE(log.lines.empty());

    int errors = 0;
    socket.OnError = [&](TCustomUSocket&) {
        ++errors;
        log.Add("Error");
    };
    socket.DnsLookup("");
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Error", "DnsLookupDone 10022"}));
}

// The dotted lookup completes at once and replaces the pending name lookup, whose completion never
// shows up. The third lookup brings the count to two, and Settle confirms that no event from the
// first lookup arrives late.
TEST(DnsLookupTest, SecondLookupSupersedesTheFirst) {
    EventLog log;
    TUSocket socket;
    log.Attach(socket);
    socket.DnsLookup("localhost");
    socket.DnsLookup("127.0.0.2");
    EXPECT_EQ(log.lines, std::vector<std::string>{"DnsLookupDone 0"});
    socket.DnsLookup("localhost");
    ASSERT_TRUE(RunUntil([&] { return log.lines.size() == 2; }));
    Settle();
    EXPECT_EQ(log.lines.size(), 2u);
}

// Cancelling with nothing pending is silent. Cancelling an outstanding lookup raises DnsLookupDone
// 10004 synchronously. The worker's later completion is dropped, so the log stays at one line and
// DnsResult stays empty.
TEST(DnsLookupTest, CancelRaises10004OnceAndTheLateCompletionIsDropped) {
    EventLog log;
    TUSocket socket;
    log.Attach(socket);
    socket.CancelDnsLookup();
    EXPECT_TRUE(log.lines.empty()) << "nothing outstanding, nothing raised";
    socket.DnsLookup("localhost");
    socket.CancelDnsLookup();
    EXPECT_EQ(log.lines, std::vector<std::string>{"DnsLookupDone 10004"});
    Settle();
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(socket.DnsResult(), "");
}

// A reverse lookup completes from the loop with one name, which is both DnsResult and the whole
// list. An empty address throws at once.
TEST(DnsLookupTest, ReverseLookupGivesTheName) {
    EventLog log;
    TUSocket socket;
    log.Attach(socket);
    socket.ReverseDnsLookup("127.0.0.1");
    ASSERT_TRUE(RunUntil([&] { return !log.lines.empty(); }));
    EXPECT_EQ(log.lines, std::vector<std::string>{"DnsLookupDone 0"});
    EXPECT_FALSE(socket.DnsResult().empty());
    EXPECT_EQ(socket.DnsResultList(), std::vector<std::string>{socket.DnsResult()});
    EXPECT_EQ(MessageOf([&] { socket.ReverseDnsLookup(""); }),
              "ReverseDnsLookup: Invalid host name.");
}

// The log is declared outside the block, so it outlives the socket and would record any completion
// that still arrived after the socket was destroyed.
TEST(DnsLookupTest, DestroyingWithALookupOutstandingRaisesNothing) {
    EventLog log;
    {
        TUSocket socket;
        log.Attach(socket);
        socket.DnsLookup("localhost");
    }
    Settle();
    EXPECT_TRUE(log.lines.empty());
}

} // namespace
} // namespace corvex::net
