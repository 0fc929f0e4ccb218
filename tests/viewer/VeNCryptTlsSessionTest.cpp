// Whole VeNCrypt log-ons against a server that runs real TLS (GnuTLS's server side) after the
// subtype's acknowledgement: anonymous TLS, a certificate verified against the test's
// authority, one from an unknown authority refused or accepted by the certificate check, and
// Plain's user name and password inside TLS.

#include "rfb/ScriptedSession.h"
#include "tls/TlsTestPeers.h"
#include "viewer/VeNCrypt.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include <sys/socket.h>
#include <vector>

namespace corvex::viewer::test {
namespace {

using net::test::TestCertificates;
using net::test::ThreadedPeer;
using net::test::TlsServerIdentity;
using net::test::TlsServerSession;

const char* const TlsUser = "bob";
const char* const TlsPassword = "in-tls";

std::string AsText(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

std::string U32Text(std::uint32_t value) {
    Bytes out;
    PutU32(out, value);
    return AsText(out);
}

// Exactly count bytes from a blocking socket, before TLS.
std::optional<std::string> ReadClear(int fd, std::size_t count) {
    std::string data(count, '\0');
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = ::recv(fd, data.data() + done, count - done, 0);
        if (got <= 0)
            return std::nullopt;
        done += static_cast<std::size_t>(got);
    }
    return data;
}

// The certificate the server shows.
enum class Shown { Nothing, Localhost, FromStranger };

std::string CertificateFile(Shown shown) {
    switch (shown) {
    case Shown::Localhost:
        return TestCertificates::Get().Localhost();
    case Shown::FromStranger:
        return TestCertificates::Get().FromStranger();
    case Shown::Nothing:
        break;
    }
    return {};
}

struct TlsCase {
    std::string name;
    std::uint32_t subtype;
    Shown shown;
    bool acceptCertificate;
    std::string verdict; // the status line after the handshake; empty: refused
};

void PrintTo(const TlsCase& c, std::ostream* os) {
    *os << c.name;
}

// The server's side before TLS: RFB 3.8, VeNCrypt 0.2 offering the one subtype, and its
// acknowledgement. False when the client left first.
bool NegotiateInClear(int fd, std::uint32_t subtype) {
    const auto clear = [&](const std::string& send, std::size_t answer) {
        return net::test::SendRaw(fd, send) && ReadClear(fd, answer).has_value();
    };
    return clear("RFB 003.008\n", 12) && clear(std::string("\x01\x13", 2), 1) &&
           clear(std::string("\x00\x02", 2), 2) &&
           clear(std::string("\x00\x01", 2) + U32Text(subtype), 4) &&
           net::test::SendRaw(fd, "\x01");
}

// The server: the negotiation, TLS, then the log-on and ServerInit.
ThreadedPeer::Script Serve(const TlsCase& c) {
    return [c](int fd, ThreadedPeer& peer) {
        if (!NegotiateInClear(fd, c.subtype)) {
            peer.Complain("the client left before TLS");
            return;
        }
        TlsServerIdentity identity;
        if (c.shown != Shown::Nothing)
            identity = {false, CertificateFile(c.shown), TestCertificates::Get().KeyFile()};
        TlsServerSession session(fd, identity);
        // A client that refuses the certificate may do so after the handshake: nothing is sent
        // to it then (a send to a closed connection would end the test with SIGPIPE).
        if (!session.Handshake().empty() || c.verdict.empty()) {
            session.Receive(1);
            return;
        }
        if (c.subtype == 259) {
            const std::string expected = U32Text(3) + U32Text(6) + TlsUser + TlsPassword;
            if (session.Receive(expected.size()) != expected)
                peer.Complain("Plain's credentials differ");
        }
        session.Send(U32Text(0));
        if (session.Receive(1).size() != 1)
            return;
        session.Send(AsText(ServerInit(64, 32, Format32(), "desk")));
        session.Receive(1 << 20);
    };
}

class VeNCryptTlsSessionTest : public ::testing::TestWithParam<TlsCase> {};

TEST_P(VeNCryptTlsSessionTest, LogsOnOverTls) {
    const TlsCase& c = GetParam();
    ASSERT_TRUE(TestCertificates::Get().Ok());
    std::optional<net::TlsPeerCertificate> checked;
    {
        ThreadedPeer server(Serve(c));
        RecordingHost host;
        TCorvexVNCViewer viewer(host);
        std::vector<std::string> lines;
        bool closed = false;
        viewer.OnStatus = [&](TCorvexVNCViewer&, std::string text) { lines.push_back(text); };
        viewer.OnConnectClose = [&](TCorvexVNCViewer&) { closed = true; };
        viewer.OnCertificateCheck = [&](TCorvexVNCViewer&,
                                        const net::TlsPeerCertificate& certificate, bool& accept) {
            checked = certificate;
            accept = c.acceptCertificate;
        };
        viewer.SetServer("localhost");
        viewer.SetPort(std::stoi(server.PortText()));
        viewer.SetX509CaFile(TestCertificates::Get().CaFile());
        viewer.SetUserName(TlsUser);
        viewer.SetPassword(TlsPassword);
        viewer.Connect();
        ASSERT_TRUE(PumpUntil([&] { return viewer.SessionRunning() || closed; }));
        const std::string name = "VeNCrypt " + SubtypeName(c.subtype);
        if (c.verdict.empty()) {
            ASSERT_TRUE(closed);
            const std::string fingerprint = net::test::FingerprintOfPem(CertificateFile(c.shown));
            EXPECT_EQ(lines.back(), "The server's certificate is not trusted (unknown issuer); "
                                    "SHA-256 fingerprint " +
                                        fingerprint);
        } else {
            ASSERT_TRUE(viewer.SessionRunning()) << lines.back();
            EXPECT_NE(std::ranges::find(lines, name + ": encrypted, " + c.verdict), lines.end());
            const SessionSecurity& security = viewer.Security();
            EXPECT_EQ(security.vencryptSubtype, c.subtype);
            ASSERT_TRUE(security.Encrypted());
            EXPECT_EQ(security.tls->anonymous, c.shown == Shown::Nothing);
            EXPECT_EQ(security.certificateAccepted, checked.has_value());
            viewer.Disconnect();
        }
        EXPECT_EQ(checked.has_value(), c.shown == Shown::FromStranger);
        ASSERT_TRUE(PumpUntil([&] { return server.Finished(); }));
        EXPECT_EQ(server.Complaints(), "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Subtypes, VeNCryptTlsSessionTest,
    ::testing::Values(TlsCase{"TlsNone", 257, Shown::Nothing, false, "server not verified"},
                      TlsCase{"TlsPlain", 259, Shown::Nothing, false, "server not verified"},
                      TlsCase{"X509NoneVerified", 260, Shown::Localhost, false,
                              "certificate verified"},
                      TlsCase{"X509NoneUnknownIssuerRefused", 260, Shown::FromStranger, false, ""},
                      TlsCase{"X509NoneUnknownIssuerAccepted", 260, Shown::FromStranger, true,
                              "certificate not verified, accepted"}),
    [](const auto& info) { return info.param.name; });

// How a session with a server that breaks it ended: its status lines, and whether it still
// counted as encrypted. The server ends without complaint.
struct BrokenSession {
    std::vector<std::string> lines;
    bool encrypted = false;
};

BrokenSession SessionWith(ThreadedPeer& server) {
    ScriptedSession s; // for its event lines; its own peer stays unused
    s.viewer.SetServer("127.0.0.1");
    s.viewer.SetPort(std::stoi(server.PortText()));
    s.viewer.Connect();
    EXPECT_TRUE(s.WaitClosed());
    EXPECT_TRUE(PumpUntil([&] { return server.Finished(); }));
    EXPECT_EQ(server.Complaints(), "");
    return {s.StatusLines(), s.viewer.Security().Encrypted()};
}

// A server that answers the ClientHello with RFB bytes instead of TLS: the handshake fails
// and the session ends, saying why.
TEST(VeNCryptTlsSessionTest, GarbageWhereTheHandshakeShouldBe) {
    ThreadedPeer server([](int fd, ThreadedPeer& peer) {
        if (!NegotiateInClear(fd, 258) || !net::test::ReadRecord(fd)) {
            peer.Complain("no ClientHello came");
            return;
        }
        net::test::SendRaw(fd, "RFB 003.008\n" + std::string(64, 'x'));
        ReadClear(fd, 1 << 20);
    });
    const auto [lines, encrypted] = SessionWith(server);
    EXPECT_FALSE(encrypted);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "Starting TLS");
    EXPECT_EQ(lines.back().rfind("TLS handshake failed: ", 0), 0u) << lines.back();
}

// Bytes in clear from a server once the TLS session runs: the session ends, saying why.
TEST(VeNCryptTlsSessionTest, ClearBytesInsideTheSession) {
    ThreadedPeer server([](int fd, ThreadedPeer& peer) {
        if (!NegotiateInClear(fd, 257)) {
            peer.Complain("the client left before TLS");
            return;
        }
        TlsServerSession session(fd, TlsServerIdentity{});
        if (!session.Handshake().empty() || !session.Send(U32Text(0)) ||
            session.Receive(1).size() != 1) {
            peer.Complain("no TLS session");
            return;
        }
        net::test::SendRaw(fd, "RFB 003.008\n" + std::string(64, 'x'));
        ReadClear(fd, 1 << 20);
    });
    const std::vector<std::string> lines = SessionWith(server).lines;
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("TLS session failed: ", 0), 0u) << lines.back();
}

} // namespace
} // namespace corvex::viewer::test
