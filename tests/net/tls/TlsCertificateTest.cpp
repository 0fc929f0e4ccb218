// The server's certificate as the TLS layer describes it: verified against a CA file, or with
// each problem a user must judge (an unknown authority, another name, expired), and the
// name asked for.

#include "tls/TlsTestPeers.h"

#include <gtest/gtest.h>
#include <regex>

namespace corvex::net {
namespace {

using test::RunUntil;
using test::ServeTls;
using test::TestCertificates;
using test::ThreadedPeer;
using test::TlsClient;
using test::TlsServerIdentity;
using test::TlsServerSession;

// Serves one certificate; the name the client asked for goes to requestedName.
ThreadedPeer::Script ServeCertificate(const std::string& certificate, std::string& requestedName) {
    const TestCertificates& made = TestCertificates::Get();
    // requestedName is captured by reference and written on the server's thread, so it must
    // outlive the server and be read only once the server has finished.
    return ServeTls(TlsServerIdentity{false, certificate, made.KeyFile()},
                    [&requestedName](TlsServerSession& session, int, ThreadedPeer&) {
                        requestedName = session.RequestedName();
                        // Receiving one byte keeps the session open until the client closes it.
                        session.Receive(1);
                    });
}

// Checks the server as serverName, with the test authority trusted when withCaFile.
TlsClientSettings CheckedAs(const std::string& serverName, bool withCaFile = true) {
    TlsClientSettings settings;
    settings.serverName = serverName;
    // An empty caFile leaves the test authority untrusted, which gives certUnknownIssuer even for
    // the Localhost certificate.
    settings.caFile = withCaFile ? TestCertificates::Get().CaFile() : "";
    return settings;
}

struct CertificateCase {
    const char* name;
    // A member function pointer picks the certificate to serve; the test calls it on
    // TestCertificates::Get().
    std::string (TestCertificates::*certificate)() const;
    bool withCaFile;
    // The exact problem value expected, compared with ==; each case sets one flag or none.
    unsigned problems;
};

class TlsCertificateTest : public ::testing::TestWithParam<CertificateCase> {};

TEST_P(TlsCertificateTest, ProblemsAreReportedNotFatal) {
    const TestCertificates& made = TestCertificates::Get();
    ASSERT_TRUE(made.Ok()) << "certtool could not make the certificates";
    const CertificateCase& c = GetParam();
    const std::string served = (made.*c.certificate)();
    std::string requestedName;
    ThreadedPeer server(ServeCertificate(served, requestedName));
    TlsClient client(server.PortText());
    // The handshake succeeds with error 0 in every case: problems are reported in the certificate
    // info, not as a failure.
    ASSERT_TRUE(client.Handshake(CheckedAs("localhost", c.withCaFile)));
    ASSERT_EQ(client.handshakeError, 0) << client.handshakeReason;

    const TlsSessionInfo& info = client.socket.TlsInfo();
    EXPECT_FALSE(info.anonymous);
    EXPECT_FALSE(info.version.empty());
    EXPECT_FALSE(info.cipher.empty());
    ASSERT_TRUE(info.certificate.has_value());
    const TlsPeerCertificate& certificate = *info.certificate;
    EXPECT_EQ(certificate.problems, c.problems);
    EXPECT_EQ(certificate.sha256Fingerprint, test::FingerprintOfPem(served));
    // Dates read like "2020-01-01 00:00:00 UTC", the form the Expired certificate shows below.
    const std::regex utc(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d UTC)");
    EXPECT_TRUE(std::regex_match(certificate.notBefore, utc)) << certificate.notBefore;
    EXPECT_TRUE(std::regex_match(certificate.notAfter, utc)) << certificate.notAfter;
    EXPECT_NE(certificate.subject.find("CN="), std::string::npos) << certificate.subject;
    // Only parts of subject and issuer are checked, since the served certificates differ; the
    // exact names are checked for Expired below.
    EXPECT_NE(certificate.issuer.find("CA"), std::string::npos) << certificate.issuer;

    // Closing ends the server's Receive(1), so it finishes and requestedName can be read.
    client.socket.Close();
    ASSERT_TRUE(RunUntil([&] { return server.Finished(); }));
    EXPECT_EQ(server.Complaints(), "");
    EXPECT_EQ(requestedName, "localhost");
}

INSTANTIATE_TEST_SUITE_P(
    Certificates, TlsCertificateTest,
    ::testing::Values(
        CertificateCase{"VerifiedWithTheCaFile", &TestCertificates::Localhost, true, 0},
        CertificateCase{"UnknownWithoutTheCaFile", &TestCertificates::Localhost, false,
                        certUnknownIssuer},
        CertificateCase{"FromAnotherAuthority", &TestCertificates::FromStranger, true,
                        certUnknownIssuer},
        CertificateCase{"ForAnotherName", &TestCertificates::OtherName, true, certNameMismatch},
        CertificateCase{"Expired", &TestCertificates::Expired, true, certExpired}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TlsCertificateDetailsTest, SubjectIssuerAndValidityAreTheCertificatesOwn) {
    const TestCertificates& made = TestCertificates::Get();
    ASSERT_TRUE(made.Ok());
    std::string requestedName;
    ThreadedPeer server(ServeCertificate(made.Expired(), requestedName));
    TlsClient client(server.PortText());
    ASSERT_TRUE(client.Handshake(CheckedAs("localhost")));
    ASSERT_TRUE(client.socket.TlsInfo().certificate.has_value());
    const TlsPeerCertificate& certificate = *client.socket.TlsInfo().certificate;
    EXPECT_EQ(certificate.subject, "CN=localhost");
    EXPECT_EQ(certificate.issuer, "CN=Corvex Test CA");
    EXPECT_EQ(certificate.notBefore, "2020-01-01 00:00:00 UTC");
    EXPECT_EQ(certificate.notAfter, "2020-06-01 00:00:00 UTC");
    client.socket.Close();
}

TEST(TlsCertificateDetailsTest, AnAddressIsCheckedButNotSentAsServerName) {
    const TestCertificates& made = TestCertificates::Get();
    ASSERT_TRUE(made.Ok());
    // Starts non-empty so that "" at the end shows the server was given no name.
    std::string requestedName = "unset";
    ThreadedPeer server(ServeCertificate(made.Localhost(), requestedName));
    TlsClient client(server.PortText());
    ASSERT_TRUE(client.Handshake(CheckedAs("127.0.0.1")));
    ASSERT_EQ(client.handshakeError, 0) << client.handshakeReason;
    ASSERT_TRUE(client.socket.TlsInfo().certificate.has_value());
    EXPECT_EQ(client.socket.TlsInfo().certificate->problems, certNameMismatch);
    client.socket.Close();
    ASSERT_TRUE(RunUntil([&] { return server.Finished(); }));
    EXPECT_EQ(requestedName, "");
}

TEST(TlsCertificateDetailsTest, AnUnreadableCaFileEndsTheHandshakeWithItsName) {
    test::LoopbackListener listener;
    TlsClient client(listener.PortText());
    test::RawConnection peer = listener.Accept();
    TlsClientSettings settings;
    settings.serverName = "localhost";
    // The CA file cannot be read, so the handshake fails before the raw peer sends anything; the
    // reason names the file and the close reports the same code.
    settings.caFile = "/nonexistent/ca.pem";
    ASSERT_TRUE(client.Handshake(settings));
    EXPECT_GE(client.handshakeError, TlsErrorBase);
    EXPECT_NE(client.handshakeReason.find("/nonexistent/ca.pem"), std::string::npos)
        << client.handshakeReason;
    EXPECT_TRUE(client.Closes());
    EXPECT_EQ(client.closedError, client.handshakeError);
}

} // namespace
} // namespace corvex::net
