/*
 * Checks the texts and remedies built by ConnectFailed, PasswordRefused, PasswordAsked,
 * SessionLost, SessionRefused and LogOnRefused, and the sequence of waits from ReconnectBackoff.
 * Connect failures run as a parameterised table that pairs a stage and code with the exact
 * sentence and the remedy offered: trying again, a new password, or none. Texts are compared
 * whole, so any change of wording must be matched here.
 */
#include "shell/viewer/SessionFailure.h"

#include "shell/viewer/ReconnectBackoff.h"

#include <gtest/gtest.h>
#include <vector>

namespace corvex::shell::test {
namespace {

using Remedy = SessionFailure::Remedy;
using Stage = viewer::ConnectFailure::Stage;

// failure is the stage and code passed in, and host is given unchanged. The NoSuchHost row passes
// " foo " to show that spaces around the host are trimmed from the text.
struct FailureCase {
    const char* name;
    viewer::ConnectFailure failure;
    const char* host;
    const char* text;
    Remedy remedy;
};

class ConnectFailureTextTest : public ::testing::TestWithParam<FailureCase> {};

// Words a person reads, naming the server, with the system's own reason.
TEST_P(ConnectFailureTextTest, NamesTheServerAndTheReason) {
    const FailureCase& c = GetParam();
    // Every row uses port 5983, so only the host, stage and code vary between rows.
    const SessionFailure told = ConnectFailed(QString::fromLatin1(c.host), 5983, c.failure);
    EXPECT_EQ(told.text, QString::fromLatin1(c.text));
    EXPECT_EQ(told.remedy, c.remedy);
}

// Lookup rows differ in remedy: no such host, or a host with no address, gets Remedy::None, while
// a silent name server is worth another try, as is every Connect row here. An Address failure with
// code 0 and an empty host gets a text that names no server.
const FailureCase FailureCases[] = {
    {"Refused",
     {Stage::Connect, 10061},
     "127.0.0.1",
     "Connection refused by 127.0.0.1 port 5983",
     Remedy::TryAgain},
    {"TimedOut",
     {Stage::Connect, 10060},
     "10.1.2.3",
     "No answer from 10.1.2.3 port 5983 (connection timed out)",
     Remedy::TryAgain},
    {"NoRoute",
     {Stage::Connect, 10065},
     "10.1.2.3",
     "10.1.2.3 port 5983 cannot be reached (no route to host)",
     Remedy::TryAgain},
    {"OtherSocketError",
     {Stage::Connect, 10054},
     "ux83",
     "Could not connect to ux83 port 5983 (connection reset by peer)",
     Remedy::TryAgain},
    {"RefusedThroughTheProxy",
     {Stage::Connect, 20008},
     "ux83",
     "The proxy could not connect to ux83 port 5983 (connection refused)",
     Remedy::TryAgain},
    {"ProxyAuthentication",
     {Stage::Connect, 20015},
     "ux83",
     "The proxy could not connect to ux83 port 5983 (the proxy did not accept its user name or "
     "password)",
     Remedy::TryAgain},
    {"NoSuchHost", {Stage::Lookup, 11001}, " foo ", "No such host: foo", Remedy::None},
    {"NoAddress",
     {Stage::Lookup, 11004},
     "foo",
     "The host foo has no address to connect to",
     Remedy::None},
    {"NameServerSilent",
     {Stage::Lookup, 11002},
     "foo",
     "The name foo could not be looked up just now (no answer from the name server)",
     Remedy::TryAgain},
    {"NoAddressGiven",
     {Stage::Address, 0},
     "",
     "No valid server address and port to connect to",
     Remedy::None},
};

INSTANTIATE_TEST_SUITE_P(Failures, ConnectFailureTextTest, ::testing::ValuesIn(FailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SessionFailureTextTest, PasswordAndLostSessionNameTheServer) {
    EXPECT_EQ(PasswordRefused("127.0.0.1", 5983).text,
              "The password was not accepted by 127.0.0.1 port 5983");
    EXPECT_EQ(PasswordRefused("127.0.0.1", 5983).remedy, Remedy::NewPassword);
    EXPECT_EQ(PasswordAsked("ux83", 5900).text, "ux83 port 5900 asks for a password");
    // SessionLost quotes the desktop name only when it is not empty and then puts host and port in
    // brackets. Code 0 reads as the server closing the connection, and a non-zero code gives its
    // own reason instead.
    EXPECT_EQ(SessionLost("127.0.0.1", 5983, "ux83", 0).text,
              "The connection to \"ux83\" (127.0.0.1 port 5983) was lost: the server closed it");
    EXPECT_EQ(SessionLost("127.0.0.1", 5983, "", 10054).text,
              "The connection to 127.0.0.1 port 5983 was lost: connection reset by peer");
    EXPECT_EQ(SessionRefused("ux83", 5900, 0).text,
              "ux83 port 5900 closed the connection before the session began");
}

// A 3.8 server says why it refused; that is what the user is told.
TEST(SessionFailureTextTest, TheServersReasonForARefusal) {
    // When the server gives a reason, the text quotes it after a colon and the host is trimmed as
    // in the connect texts. The remedy follows the kind of refusal (password or connection), not
    // the reason.
    const SessionFailure password = PasswordRefused(" ux83 ", 5900, "Authentication failed");
    EXPECT_EQ(password.text, "ux83 port 5900 refused the log-on: Authentication failed");
    EXPECT_EQ(password.remedy, Remedy::NewPassword);
    const SessionFailure connection = LogOnRefused("ux83", 5900, "Too many security failures");
    EXPECT_EQ(connection.text, "ux83 port 5900 refused the connection: Too many security failures");
    EXPECT_EQ(connection.remedy, Remedy::TryAgain);
}

TEST(ReconnectBackoffTest, DoublesFromOneSecondToThirtyAndStartsOver) {
    ReconnectBackoff backoff;
    std::vector<long> waits;
    for (int i = 0; i < 8; ++i) {
        waits.push_back(static_cast<long>(backoff.Next().count()));
    }
    // Each Next doubles the wait from 1 s and stops at 30, so the wait after 16 is 30, not 32.
    // Attempts counts the calls to Next, and Reset takes both the count and the wait back to the
    // start.
    EXPECT_EQ(waits, (std::vector<long>{1, 2, 4, 8, 16, 30, 30, 30}));
    EXPECT_EQ(backoff.Attempts(), 8);
    backoff.Reset();
    EXPECT_EQ(backoff.Attempts(), 0);
    EXPECT_EQ(backoff.Next().count(), 1);
}

} // namespace
} // namespace corvex::shell::test
