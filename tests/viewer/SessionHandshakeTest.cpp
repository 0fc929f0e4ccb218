/*
 * Drives TCorvexVNCViewer through the RFB 3.3 handshake against a ScriptedSession peer, and
 * through Connect against bad settings, proxies and an IPv6-only server. Handshake tests feed the
 * server's bytes, often under every way EveryDelivery can cut them. They compare the peer's
 * received bytes, the ordered event strings, the session state and the properties ServerInit sets.
 * Events are strings such as "status:", "error:", "framesize:" and "hostname:" lines, plus bare
 * names like "connected" and "close", in the order the control raises them. Connect tests check
 * validation messages, lookup and socket errors, and what a SOCKS proxy receives.
 */
#include "net/TUSocket.h"
#include "rfb/ScriptedRfbServer.h"
#include "rfb/ScriptedSession.h"
#include "viewer/FrameBitmap.h"
#include "viewer/auth/VncAuth.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace corvex::viewer::test {
namespace {

using Events = std::vector<std::string>;

const VncChallenge HandshakeChallenge = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                         0x88, 0x99, 0x00, 0xBB, 0xCC, 0x00, 0xEE, 0xFF};

// Builds a 3.3 server stream up to the logon result: version, security type 2, the 16-byte
// challenge, then the 32-bit result, where these tests use 0 for acceptance.
Bytes VncAuthPrefix(std::uint32_t result) {
    Bytes out = ServerVersion("RFB 003.003\n");
    PutU32(out, 2);
    out.insert(out.end(), HandshakeChallenge.begin(), HandshakeChallenge.end());
    PutU32(out, result);
    return out;
}

// The size of the data event that completed the 4-byte security type (stream offsets 12 to
// 15), given how the stream was cut and that the control reads at most 256 bytes at a time.
std::size_t ChunkHoldingSecurityType(const Cuts& cuts, std::size_t total) {
    // Walks the delivered pieces until one ends past offset 15. Inside that piece the control
    // reads 256-byte chunks from the piece's start, so chunkStart is the start of the chunk
    // holding offset 15. For a 32-byte stream cut at {12}, the second piece starts at 12,
    // chunkStart is 12 and the result is 20; cut at {12, 16} it is 4. start never exceeds 15 here
    // because each earlier piece ended at or below 15. The result is 0 only for a stream of 15
    // bytes or fewer.
    std::size_t start = 0;
    for (std::size_t i = 0; i <= cuts.size(); ++i) {
        const std::size_t end = i < cuts.size() ? cuts[i] : total;
        if (end > 15) {
            const std::size_t chunkStart = start + (15 - start) / 256 * 256;
            return std::min<std::size_t>(256, end - chunkStart);
        }
        start = end;
    }
    return 0;
}

TEST(SessionHandshakeTest, NoAuthenticationInEveryDelivery) {
    const Bytes server = NoAuthHandshake(1024, 768, Format32(), "desk");
    // Every cutting must lead to the same bytes, events and state.
    for (const Cuts& cuts : EveryDelivery(server.size())) {
        SCOPED_TRACE(Describe(cuts));
        ScriptedSession s;
        ASSERT_TRUE(s.Open());
        ASSERT_TRUE(s.Deliver(server, cuts));
        const Bytes expected = ClientHandshakeNone(false, 5);
        ASSERT_TRUE(s.peer.WaitReceived(expected.size()));
        EXPECT_EQ(s.peer.Received(), expected);
        EXPECT_EQ(s.Events(), (Events{"status:Server Support Version:RFB 003.003\n",
                                      "status:no authentication is needed", "framesize:1024x768",
                                      "status:HostName: desk", "hostname:desk", "connected"}));
        EXPECT_EQ(s.viewer.SessionState(), vsRunning);
        // msMessageType: after the handshake the control waits for the type byte of the next
        // server message.
        EXPECT_EQ(s.viewer.MsgState(), msMessageType);
        EXPECT_EQ(s.viewer.HostName(), "desk");
        EXPECT_EQ(s.viewer.ActivePixelFormat(), Format32());
        EXPECT_EQ(s.viewer.ServerPixelFormat(), Format32());
        EXPECT_EQ(s.viewer.BytesPerPixel(), 4);
        ASSERT_NE(s.viewer.Frame(), nullptr);
        EXPECT_EQ(s.viewer.Frame()->Width(), 1024);
        EXPECT_EQ(s.viewer.Frame()->Height(), 768);
        // An empty receive buffer shows the handshake consumed exactly the bytes it needed, with
        // nothing left over for the message parser.
        EXPECT_EQ(s.viewer.RecvBuffer().RecvCount(), 0u);
        EXPECT_EQ(s.viewer.RecvBuffer().RecvWritePos(), 0u);
    }
}

TEST(SessionHandshakeTest, FrameBitmapDoesNotExistYetWhenFrameSizeIsRaised) {
    ScriptedSession s;
    bool frameExisted = true;
    // OnFrameSize runs before the frame bitmap is created. OnConnected runs once, with the state
    // already vsRunning.
    s.viewer.OnFrameSize = [&](TCorvexVNCViewer& v, int, int) {
        frameExisted = v.Frame() != nullptr;
    };
    std::vector<TSessionState> statesSeen;
    s.viewer.OnConnected = [&](TCorvexVNCViewer& v) { statesSeen.push_back(v.SessionState()); };
    ASSERT_TRUE(s.Open());
    ASSERT_TRUE(s.Deliver(NoAuthHandshake(64, 32, Format32())));
    ASSERT_TRUE(PumpUntil([&] { return s.viewer.SessionRunning(); }));
    EXPECT_FALSE(frameExisted);
    EXPECT_EQ(statesSeen, std::vector<TSessionState>{vsRunning});
}

TEST(SessionHandshakeTest, SharedFlagAndOtherCodecInClientInitAndSetEncodings) {
    ScriptedSession s;
    s.viewer.SetShareDesktop(true);
    s.viewer.SetCodec(vncCoRRE); // not connected: only stored
    ASSERT_TRUE(s.Open());
    ASSERT_TRUE(s.Deliver(NoAuthHandshake(64, 32, Format32())));
    // Compared with the default handshake, the expected bytes differ by the shared flag and by the
    // codec argument 4 in place of 5.
    const Bytes expected = ClientHandshakeNone(false, 4, true);
    ASSERT_TRUE(s.peer.WaitReceived(expected.size()));
    EXPECT_EQ(s.peer.Received(), expected);
}

TEST(SessionHandshakeTest, VncAuthenticationWithTheRightPassword) {
    Bytes server = VncAuthPrefix(0);
    PutBytes(server, ServerInit(320, 200, Format32(), "secure desk"));
    for (const Cuts& cuts : EveryDelivery(server.size())) {
        SCOPED_TRACE(Describe(cuts));
        ScriptedSession s;
        s.viewer.SetPassword("pass word");
        ASSERT_TRUE(s.Open());
        ASSERT_TRUE(s.Deliver(server, cuts));
        Bytes expected;
        PutText(expected, "RFB 003.003");
        PutU8(expected, 0);
        const VncChallenge response = EncryptChallenge("pass word", HandshakeChallenge);
        // After the 12-byte version reply come the 16-byte encrypted response, then ClientInit's
        // non-shared flag and SetEncodings.
        expected.insert(expected.end(), response.begin(), response.end());
        PutU8(expected, 0);
        PutBytes(expected, SetEncodingsBytes(5));
        ASSERT_TRUE(s.peer.WaitReceived(expected.size()));
        EXPECT_EQ(s.peer.Received(), expected);
        // The status line ends with the size of the data event that held the security type, so it
        // changes with the cuts.
        const std::string count = std::to_string(ChunkHoldingSecurityType(cuts, server.size()));
        EXPECT_EQ(
            s.Events(),
            (Events{"status:Server Support Version:RFB 003.003\n",
                    "status:VNC authentication is to be used" + count, "status:Send Password!",
                    "status:Logon Result:0", "status:Logon Success!", "framesize:320x200",
                    "status:HostName: secure desk", "hostname:secure desk", "connected"}));
        // No update request has gone out by the time the handshake bytes are all received.
        EXPECT_EQ(s.viewer.UpdateRequestCount(), 0);
    }
}

// The password is asked for only when the server wants one and none is set; the answer
// carries what the handler gave, and a handler may end the session instead.
TEST(SessionHandshakeTest, AMissingPasswordIsAskedForBeforeTheAnswer) {
    struct Case {
        const char* name;
        std::string preset;
        bool disconnect;
        int asked;
    };
    for (const Case& c :
         {Case{"set beforehand", "pass word", false, 0}, Case{"given when asked", "", false, 1},
          Case{"refused when asked", "", true, 1}}) {
        SCOPED_TRACE(c.name);
        ScriptedSession s;
        s.viewer.SetPassword(c.preset);
        int asked = 0;
        // The handler either supplies the password the answer will use, or ends the session from
        // inside the handshake.
        s.viewer.OnPasswordNeeded = [&](TCorvexVNCViewer& sender) {
            ++asked;
            if (c.disconnect)
                sender.Disconnect();
            else
                sender.SetPassword("pass word");
        };
        ASSERT_TRUE(s.Open());
        s.Deliver(VncAuthPrefix(0));
        // The prompt runs within Deliver, so by its return the handler has run the expected number
        // of times; with a preset password it never runs.
        EXPECT_EQ(asked, c.asked);
        Bytes expected;
        PutText(expected, "RFB 003.003");
        PutU8(expected, 0);
        if (c.disconnect) {
            ASSERT_TRUE(s.WaitClosed());
            // A refusal leaves only the version reply on the wire; no response is sent.
            EXPECT_EQ(s.peer.Received(), expected);
            continue;
        }
        const VncChallenge response = EncryptChallenge("pass word", HandshakeChallenge);
        expected.insert(expected.end(), response.begin(), response.end());
        PutU8(expected, 0);
        ASSERT_TRUE(s.peer.WaitReceived(expected.size()));
        EXPECT_EQ(s.peer.Received(), expected);
    }
}

TEST(SessionHandshakeTest, SecurityTypeWithChallengeInOneSegmentOrAlone) {
    struct Case {
        Cuts cuts;
        std::string count;
    };
    // Version and type together, then the challenge; or the type alone.
    for (const Case& c : {Case{{12}, "20"}, Case{{12, 16}, "4"}}) {
        SCOPED_TRACE(c.count);
        ScriptedSession s;
        ASSERT_TRUE(s.Open());
        Bytes server = ServerVersion();
        PutU32(server, 2);
        server.insert(server.end(), HandshakeChallenge.begin(), HandshakeChallenge.end());
        ASSERT_TRUE(s.Deliver(server, c.cuts));
        // Cut at {12}, the type and the challenge arrive in one 20-byte piece. Cut at {12, 16},
        // the type arrives alone in 4 bytes.
        EXPECT_EQ(s.StatusLines().at(1), "VNC authentication is to be used" + c.count);
        EXPECT_EQ(s.StatusLines().at(2), "Send Password!");
        // The 12-byte version reply and the 16-byte answer both arrive, whichever way the stream
        // was cut.
        ASSERT_TRUE(s.peer.WaitReceived(12 + 16));
    }
}

TEST(SessionHandshakeTest, WrongPasswordFailsTheLogon) {
    const Bytes server = VncAuthPrefix(1);
    for (const Cuts& cuts : EveryDelivery(server.size())) {
        SCOPED_TRACE(Describe(cuts));
        ScriptedSession s;
        s.viewer.SetPassword("wrong");
        ASSERT_TRUE(s.Open());
        // A result of 1 makes the control raise authfail and close, returning to vsProtocolVersion
        // with the socket closed.
        s.Deliver(server, cuts);
        ASSERT_TRUE(s.WaitClosed());
        const std::string count = std::to_string(ChunkHoldingSecurityType(cuts, server.size()));
        EXPECT_EQ(s.Events(), (Events{"status:Server Support Version:RFB 003.003\n",
                                      "status:VNC authentication is to be used" + count,
                                      "status:Send Password!", "status:Logon Result:1",
                                      "status:Logon Fail!", "authfail", "close"}));
        EXPECT_EQ(s.viewer.SessionState(), vsProtocolVersion);
        EXPECT_EQ(s.viewer.Socket().State(), net::wsClosed);
    }
}

TEST(SessionHandshakeTest, LogonResultIsShownInUpperCaseHex) {
    ScriptedSession s;
    ASSERT_TRUE(s.Open());
    Bytes server = VncAuthPrefix(0);
    // Drops the 4-byte result of 0 and appends 0xABC in its place.
    server.resize(server.size() - 4);
    PutU32(server, 0xABC);
    s.Deliver(server);
    ASSERT_TRUE(s.WaitClosed());
    // Index 3 follows the version line, the authentication line and "Send Password!".
    EXPECT_EQ(s.StatusLines().at(3), "Logon Result:ABC");
}

TEST(SessionHandshakeTest, SecurityFailuresCloseTheConnection) {
    struct Case {
        std::uint32_t type;
        std::string line;
    };
    // Type 0 is reported as a connection failure; 5 and 16 are reported as an unknown
    // authentication type.
    for (const Case& c : {Case{0, "Connection Fail!"}, Case{5, "Error Authentication Type!"},
                          Case{16, "Error Authentication Type!"}}) {
        SCOPED_TRACE(c.type);
        ScriptedSession s;
        ASSERT_TRUE(s.Open());
        Bytes server = ServerVersion();
        PutU32(server, c.type);
        PutU32(server, 6); // a 3.3 failure reason: never read
        PutText(server, "reason");
        s.Deliver(server);
        ASSERT_TRUE(s.WaitClosed());
        EXPECT_EQ(s.Events(), (Events{"status:Server Support Version:RFB 003.003\n",
                                      "status:" + c.line, "close"}));
        Bytes reply;
        PutText(reply, "RFB 003.003");
        PutU8(reply, 0);
        // Before closing, the control sends only its version reply.
        EXPECT_EQ(s.peer.Received(), reply);
    }
}

TEST(SessionHandshakeTest, ServersWhoseFormatCannotBeShownGetTheEightBitFormat) {
    // Each variant takes the 32-bit format and changes one field: true colour off, 24 bits per
    // pixel, or a blue maximum of 0.
    PixelFormat colourMapped = Format32();
    colourMapped.trueColour = 0;
    PixelFormat threeBytes = Format32();
    threeBytes.bitsPerPixel = 24;
    PixelFormat noBlue = Format32();
    noBlue.blueMax = 0;
    struct Case {
        const char* name;
        PixelFormat server;
        TemuPixelFmt wanted;
        bool eightBit;
    };
    for (const Case& c : {Case{"true colour", Format32(), VNCAuto, false},
                          Case{"8-bit wanted", Format32(), VNC8Bit, true},
                          Case{"colour map", colourMapped, VNCAuto, true},
                          Case{"24 bpp", threeBytes, VNCAuto, true},
                          Case{"channel max 0", noBlue, VNCAuto, true}}) {
        SCOPED_TRACE(c.name);
        ScriptedSession s;
        s.viewer.SetPixelFormat(c.wanted);
        ASSERT_TRUE(s.Open());
        ASSERT_TRUE(s.Deliver(NoAuthHandshake(64, 32, c.server)));
        const Bytes expected = ClientHandshakeNone(c.eightBit, 5);
        ASSERT_TRUE(s.peer.WaitReceived(expected.size()));
        EXPECT_EQ(s.peer.Received(), expected);
        // Where 8-bit is chosen the active format is 8-bit, while ServerPixelFormat still keeps
        // what ServerInit sent.
        EXPECT_EQ(s.viewer.ActivePixelFormat(), c.eightBit ? PixelFormat::EightBit() : c.server);
        EXPECT_EQ(s.viewer.ServerPixelFormat(), c.server);
    }
}

TEST(SessionHandshakeTest, DesktopNames) {
    struct Case {
        std::string wire;
        std::string shown;
    };
    const std::string longName(300, 'n');
    // The cases are an empty name, an embedded NUL (shown cut at the NUL), and a 300-byte name
    // longer than one 256-byte read.
    for (const Case& c :
         {Case{"", ""}, Case{std::string("ab\0cd", 5), "ab"}, Case{longName, longName}}) {
        SCOPED_TRACE(c.wire.size());
        ScriptedSession s;
        ASSERT_TRUE(s.Open());
        Bytes server = NoAuthHandshake(64, 32, Format32(), c.wire);
        PutBytes(server, UpdateHeader(0)); // the stream stays aligned behind the name
        ASSERT_TRUE(s.Deliver(server));
        // UpdatesCompleted reaching 1 shows that the empty update after the name was parsed. The
        // name's whole declared length, including any part after a NUL, was therefore consumed.
        ASSERT_TRUE(PumpUntil([&] { return s.viewer.UpdatesCompleted() == 1; }));
        EXPECT_EQ(s.viewer.HostName(), c.shown);
        EXPECT_EQ(s.StatusLines().back(), "HostName: " + c.shown);
    }
}

TEST(SessionHandshakeTest, ScrollBarsFollowAutoScrollUnlessStretched) {
    struct Case {
        bool stretch;
        bool autoScroll;
        int range;
        bool visible;
    };
    // The client area is 100x100 and the frame 640x480. With auto-scroll, the bars span the frame
    // and are shown. Without it, the ranges stay but the bars are hidden. Stretching sets no
    // range.
    for (const Case& c : {Case{false, true, 640, true}, Case{false, false, 640, false},
                          Case{true, true, 0, false}}) {
        SCOPED_TRACE(std::to_string(c.stretch) + std::to_string(c.autoScroll));
        ScriptedSession s;
        s.host.clientWidth = 100;
        s.host.clientHeight = 100;
        s.viewer.SetStretch(c.stretch);
        s.viewer.SetAutoScroll(c.autoScroll);
        ASSERT_TRUE(s.Open());
        ASSERT_TRUE(s.Deliver(NoAuthHandshake(640, 480, Format32())));
        ASSERT_TRUE(PumpUntil([&] { return s.viewer.SessionRunning(); }));
        EXPECT_EQ(s.host.horizontal.range, c.range);
        // The vertical range follows the horizontal case: 480 wherever a range is set.
        EXPECT_EQ(s.host.vertical.range, c.range == 0 ? 0 : 480);
        EXPECT_EQ(s.host.horizontal.visible, c.visible);
    }
}

TEST(SessionHandshakeTest, ServerClosingEndsTheSessionAndDropsTheFrame) {
    ScriptedSession s;
    s.host.clientWidth = 100;
    s.host.clientHeight = 100;
    s.viewer.SetAutoScroll(true);
    int widthWhenClosing = -1;
    // OnConnectClose still sees the frame's width; the frame is only dropped after the handler has
    // run.
    s.viewer.OnConnectClose = [&](TCorvexVNCViewer& v) { widthWhenClosing = v.FrameWidth(); };
    ASSERT_TRUE(s.Open());
    ASSERT_TRUE(s.Deliver(NoAuthHandshake(640, 480, Format32())));
    ASSERT_TRUE(PumpUntil([&] { return s.viewer.SessionRunning(); }));
    s.peer.Close();
    ASSERT_TRUE(PumpUntil([&] { return widthWhenClosing >= 0; }));
    EXPECT_EQ(widthWhenClosing, 640);
    EXPECT_EQ(s.viewer.SessionState(), vsProtocolVersion);
    EXPECT_EQ(s.viewer.HostName(), "");
    EXPECT_EQ(s.viewer.FrameWidth(), 0);
    EXPECT_EQ(s.viewer.FrameHeight(), 0);
    EXPECT_EQ(s.viewer.Frame(), nullptr);
    EXPECT_EQ(s.host.horizontal.range, 0);
    EXPECT_EQ(s.host.vertical.range, 0);
    // The host is asked to repaint, so the dropped frame also leaves the view.
    EXPECT_GT(s.host.invalidations, 0);
}

TEST(SessionHandshakeTest, ServerClosingMidHandshake) {
    ScriptedSession s;
    ASSERT_TRUE(s.Open());
    Bytes server = NoAuthHandshake(640, 480, Format32());
    // The version and the type take 16 bytes, so 30 ends 14 bytes into ServerInit.
    server.resize(30); // inside ServerInit
    ASSERT_TRUE(s.Deliver(server));
    s.peer.Close();
    ASSERT_TRUE(s.WaitClosed());
    EXPECT_EQ(s.viewer.SessionState(), vsProtocolVersion);
    // The close discards the partial ServerInit held in the receive buffer.
    EXPECT_EQ(s.viewer.RecvBuffer().RecvCount(), 0u);
    EXPECT_EQ(s.Events().back(), "close");
}

TEST(SessionHandshakeTest, HandlersMayDisconnectAtAnyEvent) {
    const Bytes server = NoAuthHandshake(64, 32, Format32());
    // Each pass disconnects inside a different event's handler, including OnFrameSize, which runs
    // before the frame exists. Every pass must still close and leave no frame.
    for (const std::string at :
         {"status:Server Support Version:RFB 003.003\n", "status:no authentication is needed",
          "framesize:64x32", "status:HostName: desk", "hostname:desk", "connected"}) {
        SCOPED_TRACE(at);
        ScriptedSession s;
        auto disconnectAt = [&](const std::string& event) {
            if (event == at)
                s.viewer.Disconnect();
        };
        s.viewer.OnStatus = [&](TCorvexVNCViewer&, std::string t) { disconnectAt("status:" + t); };
        s.viewer.OnFrameSize = [&](TCorvexVNCViewer&, int w, int h) {
            disconnectAt("framesize:" + std::to_string(w) + "x" + std::to_string(h));
        };
        s.viewer.OnHostName = [&](TCorvexVNCViewer&, std::string n) {
            disconnectAt("hostname:" + n);
        };
        s.viewer.OnConnected = [&](TCorvexVNCViewer&) { disconnectAt("connected"); };
        ASSERT_TRUE(s.Open());
        s.Deliver(server);
        ASSERT_TRUE(s.WaitClosed());
        EXPECT_EQ(s.viewer.SessionState(), vsProtocolVersion);
        EXPECT_EQ(s.viewer.Frame(), nullptr);
    }
}

TEST(SessionConnectTest, MissingServerOrPortOutOfRange) {
    struct Case {
        std::string server;
        int port;
        std::string error;
    };
    // A blank or whitespace-only address counts as unset, port 0 as unset, and values outside 1 to
    // 65535 as out of range. Each raises one error with no close event, and the state stays
    // vsIdle.
    for (const Case& c : {Case{"", 5900, "Server Address Is Not Set!"},
                          Case{" \t ", 5900, "Server Address Is Not Set!"},
                          Case{"127.0.0.1", 0, "Server Port Is Not Set!"},
                          Case{"127.0.0.1", -5, "Server Port Is Out Of Range (1-65535)!"},
                          Case{"127.0.0.1", 65536, "Server Port Is Out Of Range (1-65535)!"},
                          Case{"127.0.0.1", 99999999, "Server Port Is Out Of Range (1-65535)!"}}) {
        ScriptedSession s;
        s.viewer.SetServer(c.server);
        s.viewer.SetPort(c.port);
        s.viewer.Connect();
        EXPECT_EQ(s.Events(), Events{"error:" + c.error});
        EXPECT_EQ(s.viewer.Socket().State(), net::wsClosed);
        // The state stays vsIdle because validation fails before any handshake begins.
        EXPECT_EQ(s.viewer.SessionState(), vsIdle);
    }
}

TEST(SessionConnectTest, RefusedConnectionReportsTheErrorThenCloses) {
    ScriptedSession s;
    // With the peer no longer listening, the connect fails. The error carries the socket's error
    // number and is followed by close.
    s.peer.StopListening();
    s.viewer.SetServer("127.0.0.1");
    s.viewer.SetPort(s.peer.Port());
    s.viewer.Connect();
    ASSERT_TRUE(s.WaitClosed());
    EXPECT_EQ(s.Events(), (Events{"error:Connect Error!Error Number:10061", "close"}));
}

TEST(SessionConnectTest, UnresolvableNameReportsTheLookupError) {
    ScriptedSession s;
    // The reserved .invalid top-level domain never resolves. The lookup error arrives through the
    // event loop, with no close event after it.
    s.viewer.SetServer("no-such-host.invalid");
    s.viewer.SetPort(5900);
    s.viewer.Connect();
    ASSERT_TRUE(PumpUntil([&] { return !s.Events().empty(); }));
    EXPECT_EQ(s.Events(), Events{"error:Dns Lookup Error!"});
    EXPECT_EQ(s.viewer.Socket().State(), net::wsClosed);
}

// Through a SOCKS 5 or 4A proxy the server's name goes to the proxy unresolved, so a name
// only the proxy's side knows still works; SOCKS 4 carries an address, looked up here.
TEST(SessionConnectTest, ThroughAProxyThatResolvesNamesTheNameIsSentAsIs) {
    struct Case {
        const char* level;
        Bytes greetingReply; // what the proxy answers before the request
        bool nameSent;
    };
    const std::string name = "behind-the-proxy.invalid";
    // The peer plays the proxy. SOCKS 5 opens with a greeting, which the peer answers with version
    // 5 and method 0 (no authentication). SOCKS 4A has no greeting. SOCKS 4 must resolve the name
    // locally, which fails for .invalid.
    for (const Case& c : {Case{"5", {5, 0}, true}, Case{"4A", {}, true}, Case{"4", {}, false}}) {
        SCOPED_TRACE(c.level);
        ScriptedSession s;
        net::TUSocket& socket = s.viewer.Socket();
        socket.SetSocksServer("127.0.0.1");
        socket.SetSocksPort(std::to_string(s.peer.Port()));
        socket.SetSocksLevel(c.level);
        s.viewer.SetServer(name);
        s.viewer.SetPort(5901);
        s.viewer.Connect();
        if (!c.nameSent) {
            ASSERT_TRUE(PumpUntil([&] { return !s.Events().empty(); }));
            EXPECT_EQ(s.Events(), Events{"error:Dns Lookup Error!"});
            continue;
        }
        ASSERT_TRUE(s.peer.Accept());
        if (!c.greetingReply.empty()) {
            // Waits for at least 3 greeting bytes before answering, so the reply comes after the
            // greeting.
            ASSERT_TRUE(s.peer.WaitReceived(3));
            ASSERT_TRUE(s.peer.Write(c.greetingReply));
        }
        // Finding the name anywhere in the proxy's received bytes shows it went out unresolved.
        ASSERT_TRUE(PumpUntil([&] {
            const Bytes& sent = s.peer.Received();
            return std::search(sent.begin(), sent.end(), name.begin(), name.end()) != sent.end();
        })) << "the proxy never got the name";
        // No event yet: the lookup did not fail, and the attempt is still waiting on the proxy.
        EXPECT_TRUE(s.Events().empty());
    }
}

// What the socket refuses by raising while the connection starts (here a proxy host longer
// than any host name) ends the attempt as a connection error; nothing escapes Connect.
TEST(SessionConnectTest, ASocketThatRefusesToConnectReportsAConnectionError) {
    for (const char* level : {"5", "4A"}) {
        SCOPED_TRACE(level);
        ScriptedSession s;
        net::TUSocket& socket = s.viewer.Socket();
        // 300 characters are more than any host name may hold, so the socket raises while the
        // connection starts. Connect catches this and raises one error event beginning "connect:
        // ".
        socket.SetSocksServer(std::string(300, 'p'));
        socket.SetSocksPort("1080");
        socket.SetSocksLevel(level);
        s.viewer.SetServer("desk");
        s.viewer.SetPort(5901);
        EXPECT_NO_THROW(s.viewer.Connect());
        ASSERT_EQ(s.Events().size(), 1u);
        EXPECT_TRUE(s.Events()[0].starts_with("error:connect: ")) << s.Events()[0];
        EXPECT_EQ(s.viewer.Socket().State(), net::wsClosed);
    }
}

// An IPv6 address, as the name to look up, reaches a server that listens on ::1 alone.
TEST(SessionConnectTest, AnIpv6AddressReachesAServerOnTheIpv6LoopbackAlone) {
    // The server listens on the IPv6 loopback only, so reaching it shows "::1" was used as an IPv6
    // address.
    shell::test::ScriptedRfbServer server(64, 48, "six", {}, 0, support::LoopbackFamily::Ipv6);
    ScriptedSession s;
    s.viewer.SetServer("::1");
    s.viewer.SetPort(server.Port());
    s.viewer.Connect();
    // Waits for any end to the attempt: connected, closed, or an error as the first event. A
    // failure is reported rather than waited out.
    ASSERT_TRUE(PumpUntil([&] {
        const Events& events = s.Events();
        return std::find(events.begin(), events.end(), "connected") != events.end() || s.Closed() ||
               (!events.empty() && events[0].starts_with("error:"));
    })) << "no end to the attempt";
    // On failure the first event is printed to show why.
    EXPECT_TRUE(s.viewer.SessionRunning()) << (s.Events().empty() ? "" : s.Events()[0]);
    EXPECT_EQ(s.viewer.FrameWidth(), 64);
}

TEST(SessionConnectTest, DisconnectWithoutSessionRaisesNothing) {
    ScriptedSession s;
    // Disconnect with no session raises no close or status event.
    s.viewer.Disconnect();
    EXPECT_TRUE(s.Events().empty());
}

TEST(SessionConnectTest, InitialProperties) {
    RecordingHost host;
    // A control never connected, on a bare RecordingHost, so each property shows its constructor
    // value.
    TCorvexVNCViewer v(host);
    EXPECT_EQ(v.Server(), "");
    EXPECT_EQ(v.Port(), 0);
    EXPECT_EQ(v.Password(), "");
    EXPECT_FALSE(v.ShareDesktop());
    EXPECT_EQ(v.PixelFormat(), VNCAuto);
    EXPECT_EQ(v.FrameUpdateDelay(), 20);
    // RequestFreames starts true, though TimerStaysOffUntilItsSettersRun shows the timer is not
    // running until a setter is called.
    EXPECT_TRUE(v.RequestFreames());
    EXPECT_EQ(v.Codec(), vncHextile);
    EXPECT_FALSE(v.EnableBell());
    EXPECT_TRUE(v.TransferKeys());
    EXPECT_TRUE(v.TransferMouse());
    EXPECT_TRUE(v.TransferLocalClipboard());
    EXPECT_TRUE(v.TransferServerClipBoard());
    EXPECT_FALSE(v.AutoScroll());
    EXPECT_FALSE(v.Stretch());
    EXPECT_EQ(v.DisplayValue(), 0);
    EXPECT_EQ(v.SessionState(), vsIdle);
    EXPECT_EQ(v.FrameWidth(), 0);
    EXPECT_EQ(v.Frame(), nullptr);
    EXPECT_EQ(v.Socket().SendBlockSize(), 65535);
}

} // namespace
} // namespace corvex::viewer::test
