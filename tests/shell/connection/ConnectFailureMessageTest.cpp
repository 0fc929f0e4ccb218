/*
 * Checks the message a failed connect shows, reached the way a user reaches it: typed fields and a
 * click on Connect, then exactly one recorded message with its text, action, caption and owner,
 * plus the last status line. FailedAttempt rows drive one parameterised test. RefusingServer38 is
 * a small RFB 3.8 server on its own thread that refuses with a reason, for
 * ServerReasonMessageTest. TryAgainTest checks the "Try again" action: the same window goes back
 * to the same server, and after a refused password a prompt asks for it, answered here by
 * AnswerPasswordPrompt.
 */
#include "qt/ShellTestSupport.h"
#include "rfb/Loopback.h"
#include "shell/viewer/SessionRecovery.h"
#include "viewer/CorvexVNCViewer.h"

#include <QInputDialog>
#include <QTimer>
#include <array>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <sys/socket.h>
#include <thread>

namespace corvex::shell::test {
namespace {

// Answers the next password prompt with this password, as a user typing it would.
void AnswerPasswordPrompt(const QString& password, QString& label) {
    // The timer is on the heap so that it keeps polling every 10 ms after the helper returns. It
    // deletes itself after the first prompt it answers, and label must outlive that moment.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, password, &label] {
        if (auto* prompt = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) {
            // Title and label are joined with | so that one string checks both.
            label = prompt->windowTitle() + QLatin1Char('|') + prompt->labelText();
            prompt->setTextValue(password);
            prompt->accept();
            poll->deleteLater();
        }
    });
    poll->start(10);
}

struct FailedAttempt {
    const char* name;
    QString host;
    // The server to try (null: a port nobody listens on) and the password typed.
    bool server;
    QString password;
    QString told;      // %1: the port
    QString statusEnd; // the last status line, as the control words it
    // The action the message offers; empty where trying again is not offered.
    QString action;
};

// Gives gtest the case's name to print in place of the struct's bytes.
void PrintTo(const FailedAttempt& attempt, std::ostream* out) {
    *out << attempt.name;
}

class ConnectFailureMessageTest : public ::testing::TestWithParam<FailedAttempt> {};

// The status list keeps the control's lines; the message names the server and the reason, and
// offers to try again where that may help. Dismissed, the attempt's window goes.
TEST_P(ConnectFailureMessageTest, SaysWhatHappenedInWords) {
    const FailedAttempt& attempt = GetParam();
    std::optional<ScriptedRfbServer> server;
    // Only the wrong-password case needs a server; it wants right, so wrong is refused.
    if (attempt.server) {
        server.emplace(64, 48, "desk", "right");
    }
    const int port = server ? server->Port() : RefusingPort();
    Dialogs dialogs;
    TForm1& form = dialogs.form;
    RecordedMessages messages;
    form.show();
    TypeInto(*form.Edit1(), attempt.host);
    TypeInto(*form.Edit2(), QString::number(port));
    TypeInto(*form.Edit3(), attempt.password);
    QTest::mouseClick(form.BitBtn1(), Qt::LeftButton);

    ASSERT_TRUE(WaitUntil([&] { return !messages.shown.empty(); }));
    ASSERT_EQ(messages.shown.size(), 1u);
    // The port is known only here. replace leaves the NoSuchHost text, which has no %1, unchanged.
    EXPECT_EQ(messages.shown[0].text, QString(attempt.told).replace("%1", QString::number(port)));
    EXPECT_EQ(messages.shown[0].action, attempt.action);
    EXPECT_EQ(messages.shown[0].caption, "Corvex VNC Viewer");
    EXPECT_EQ(messages.shown[0].owner, &form);
    EXPECT_EQ(StatusLines(form).last(), attempt.statusEnd);
    // The window goes after the message and not at once, hence the wait.
    EXPECT_TRUE(WaitUntil([&] { return form.ViewerWindows().empty(); }));
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.Connecting());
}

// Refused and WrongPassword offer Try again; a host that does not resolve offers nothing.
const FailedAttempt FailedAttempts[] = {
    {"Refused", "127.0.0.1", false, "", "Connection refused by 127.0.0.1 port %1",
     "Connect Error!Error Number:10061", "Try again"},
    {"NoSuchHost", "no-such-host.invalid", false, "", "No such host: no-such-host.invalid",
     "Dns Lookup Error!", ""},
    {"WrongPassword", "127.0.0.1", true, "wrong",
     "The password was not accepted by 127.0.0.1 port %1", "Logon Fail!", "Try again"},
};

// The name field becomes the test's suffix, for example
// Attempts/ConnectFailureMessageTest.SaysWhatHappenedInWords/Refused.
INSTANTIATE_TEST_SUITE_P(Attempts, ConnectFailureMessageTest, ::testing::ValuesIn(FailedAttempts),
                         [](const auto& info) { return std::string(info.param.name); });

// An RFB 3.8 server that refuses one client with a reason: either at once, with an empty list
// of security types, or after VNC authentication, whatever the password.
class RefusingServer38 {
public:
    enum class When { BeforeLogOn, AfterPassword };

    // ListenOnLoopback fills in the port it listens on, and Port() returns it. One client is
    // served on the thread.
    RefusingServer38(When when, std::string reason) {
        std::uint16_t port = 0;
        listener_ = support::ListenOnLoopback(port);
        port_ = port;
        // The reason is moved into the lambda, so the thread owns its copy.
        thread_ = std::thread([this, when, reason = std::move(reason)] { Serve(when, reason); });
    }
    // Shutting the listening socket wakes an accept4 still waiting, so Serve returns and join
    // finishes when no client came.
    ~RefusingServer38() {
        ::shutdown(listener_.get(), SHUT_RDWR);
        thread_.join();
    }
    RefusingServer38(const RefusingServer38&) = delete;
    RefusingServer38& operator=(const RefusingServer38&) = delete;

    int Port() const { return port_; }

private:
    void Serve(When when, const std::string& reason) {
        // One client only; a failed accept, such as after the shutdown, ends the thread.
        const net::UniqueFd client(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!client) {
            return;
        }
        // Sends out in full and then, unless in is zero, reads exactly in bytes within 30 seconds
        // and throws them away. Any failure returns false and ends Serve.
        const auto exchange = [&client](const support::Bytes& out, std::size_t in) {
            std::vector<std::uint8_t> answer(in);
            return support::SendAll(client.get(), out.data(), out.size()) &&
                   (in == 0 || support::ReceiveExactly(client.get(), answer.data(), in,
                                                       std::chrono::seconds(30)));
        };
        // The reason goes as a 32-bit length followed by the text; both refusals end with it.
        support::Bytes reasonBytes;
        support::PutU32(reasonBytes, static_cast<std::uint32_t>(reason.size()));
        support::PutText(reasonBytes, reason);
        support::Bytes version;
        support::PutText(version, "RFB 003.008\n");
        // Sends the 12-byte version string and reads the client's 12-byte reply.
        if (!exchange(version, 12)) {
            return;
        }
        support::Bytes refusal;
        if (when == When::BeforeLogOn) {
            support::PutU8(refusal, 0); // no security types
        } else {
            // Offers a single security type, VNC authentication, and reads the one-byte choice. It
            // then sends a fixed 16-byte challenge and reads the 16-byte response without checking
            // it.
            if (!exchange({1, 2}, 1) || !exchange(support::Bytes(16, 0x5A), 16)) {
                return;
            }
            support::PutU32(refusal, 1); // failed
        }
        // In RFB 3.8, both an empty type list and a failed security result are followed by the
        // reason.
        refusal.insert(refusal.end(), reasonBytes.begin(), reasonBytes.end());
        exchange(refusal, 0);
        // Until the client has gone.
        std::array<std::uint8_t, 64> rest{};
        while (::recv(client.get(), rest.data(), rest.size(), 0) > 0) {
        }
    }

    net::UniqueFd listener_;
    int port_ = 0;
    std::thread thread_;
};

struct RefusalCase {
    const char* name;
    RefusingServer38::When when;
    QString told; // %1: the port
    // Empty where the message offers no action.
    QString action;
};

void PrintTo(const RefusalCase& c, std::ostream* out) {
    *out << c.name;
}

class ServerReasonMessageTest : public ::testing::TestWithParam<RefusalCase> {};

// A 3.8 server's reason for refusing is what the message says, not a bare failure.
TEST_P(ServerReasonMessageTest, TheMessageGivesTheServersReason) {
    const RefusalCase& c = GetParam();
    // Both cases send the same reason; only the words before it tell a refused log-on from a
    // refused connection.
    RefusingServer38 server(c.when, "Too many security failures");
    Dialogs dialogs;
    TForm1& form = dialogs.form;
    RecordedMessages messages;
    form.show();
    // A password is typed so that the AfterPassword case has one to answer the challenge with.
    TypeInto(*form.Edit3(), QStringLiteral("guess"));
    ConnectTo(form, server.Port());

    ASSERT_TRUE(WaitUntil([&] { return !messages.shown.empty(); }));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, QString(c.told).arg(server.Port()));
    EXPECT_EQ(messages.shown[0].action, c.action);
    // The status list keeps the server's own words after a fixed prefix.
    EXPECT_EQ(StatusLines(form).last(), "Server's reason: Too many security failures");
    EXPECT_TRUE(WaitUntil([&] { return form.ViewerWindows().empty(); }));
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, ServerReasonMessageTest,
    ::testing::Values(
        RefusalCase{"BeforeLogOn", RefusingServer38::When::BeforeLogOn,
                    "127.0.0.1 port %1 refused the connection: Too many security failures",
                    "Try again"},
        RefusalCase{"AfterPassword", RefusingServer38::When::AfterPassword,
                    "127.0.0.1 port %1 refused the log-on: Too many security failures",
                    "Try again"}),
    [](const auto& info) { return std::string(info.param.name); });

// "Try again" goes to the same server with the same window, once it listens.
TEST(TryAgainTest, RefusedThenTriedAgainOnceTheServerListens) {
    // Nothing listens on this port yet. The handler starts a server on it, as though the server
    // had come up while the message was shown.
    const int port = RefusingPort();
    std::unique_ptr<ScriptedRfbServer> server;
    int asked = 0;
    // The handler acts as the user: it counts the message, starts the server on the same port, and
    // returns true to take the offered action.
    const MessageHandler previous = SetMessageHandler([&](const MessageRequest&) {
        ++asked;
        server = std::make_unique<ScriptedRfbServer>(64, 48, "back", "", port);
        return true;
    });
    Dialogs dialogs;
    TForm1& form = dialogs.form;
    form.show();
    ConnectTo(form, port);
    const QPointer<TViewer_F> window = form.ViewerWindow();
    ASSERT_TRUE(window);
    EXPECT_TRUE(WaitUntil([&] { return window && window->isVisible(); }));
    // The earlier handler is put back once the window has shown.
    SetMessageHandler(previous);
    EXPECT_EQ(asked, 1);
    ASSERT_TRUE(window);
    // The title carries back, the name the new server sends, so the visible window comes from the
    // second try.
    EXPECT_EQ(window->windowTitle(), "back - Corvex VNC Viewer (not encrypted)");
    // The window was reused; no second one was made.
    EXPECT_EQ(form.ViewerWindows().size(), 1u);
    EXPECT_TRUE(StatusLines(form).contains(QStringLiteral("Connecting to 127.0.0.1:%1").arg(port)));
}

// After a refused password "Try again" asks for it, naming the server, and logs on with it.
TEST(TryAgainTest, RefusedPasswordIsAskedForAgain) {
    ScriptedRfbServer server(64, 48, "locked", "right");
    Dialogs dialogs;
    TForm1& form = dialogs.form;
    RecordedMessages messages;
    // The recorded message takes its action, Try again, as a user choosing it would.
    messages.chooseAction = true;
    QString prompt;
    // Started before the connect, so the timer is already polling when the second attempt prompts.
    AnswerPasswordPrompt(QStringLiteral("right"), prompt);
    form.show();
    TypeInto(*form.Edit3(), QStringLiteral("wrong"));
    ConnectTo(form, server.Port());
    const QPointer<TViewer_F> window = form.ViewerWindow();
    ASSERT_TRUE(WaitUntil([&] { return window && window->isVisible(); }));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].action, "Try again");
    EXPECT_EQ(
        prompt,
        QStringLiteral("Corvex VNC Viewer|Password for 127.0.0.1 port %1:").arg(server.Port()));
    EXPECT_EQ(window->windowTitle(), "locked - Corvex VNC Viewer (not encrypted)");
    // One challenge refused for wrong, one passed with right.
    EXPECT_EQ(server.ChallengesSent(), 2);
}

} // namespace
} // namespace corvex::shell::test
