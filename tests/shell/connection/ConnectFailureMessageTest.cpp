#include "qt/ShellTestSupport.h"
#include "shell/viewer/SessionRecovery.h"
#include "viewer/CorvexVNCViewer.h"

#include <QInputDialog>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <ostream>

namespace corvex::shell::test {
namespace {

// Answers the next password prompt with this password, as a user typing it would.
void AnswerPasswordPrompt(const QString& password, QString& label) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, password, &label] {
        if (auto* prompt = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) {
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
    QString action;
};

void PrintTo(const FailedAttempt& attempt, std::ostream* out) {
    *out << attempt.name;
}

class ConnectFailureMessageTest : public ::testing::TestWithParam<FailedAttempt> {};

// The status list keeps the control's lines; the message names the server and the reason, and
// offers to try again where that may help. Dismissed, the attempt's window goes.
TEST_P(ConnectFailureMessageTest, SaysWhatHappenedInWords) {
    const FailedAttempt& attempt = GetParam();
    std::optional<ScriptedRfbServer> server;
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
    EXPECT_EQ(messages.shown[0].text, QString(attempt.told).replace("%1", QString::number(port)));
    EXPECT_EQ(messages.shown[0].action, attempt.action);
    EXPECT_EQ(messages.shown[0].caption, "Corvex VNC Viewer");
    EXPECT_EQ(messages.shown[0].owner, &form);
    EXPECT_EQ(StatusLines(form).last(), attempt.statusEnd);
    EXPECT_TRUE(WaitUntil([&] { return form.ViewerWindows().empty(); }));
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.Connecting());
}

const FailedAttempt FailedAttempts[] = {
    {"Refused", "127.0.0.1", false, "", "Connection refused by 127.0.0.1 port %1",
     "Connect Error!Error Number:10061", "Try again"},
    {"NoSuchHost", "no-such-host.invalid", false, "", "No such host: no-such-host.invalid",
     "Dns Lookup Error!", ""},
    {"WrongPassword", "127.0.0.1", true, "wrong",
     "The password was not accepted by 127.0.0.1 port %1", "Logon Fail!", "Try again"},
};

INSTANTIATE_TEST_SUITE_P(Attempts, ConnectFailureMessageTest, ::testing::ValuesIn(FailedAttempts),
                         [](const auto& info) { return std::string(info.param.name); });

// "Try again" goes to the same server with the same window, once it listens.
TEST(TryAgainTest, RefusedThenTriedAgainOnceTheServerListens) {
    const int port = RefusingPort();
    std::unique_ptr<ScriptedRfbServer> server;
    int asked = 0;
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
    SetMessageHandler(previous);
    EXPECT_EQ(asked, 1);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), "back - Corvex VNC Viewer (not encrypted)");
    EXPECT_EQ(form.ViewerWindows().size(), 1u);
    EXPECT_TRUE(StatusLines(form).contains(QStringLiteral("Connecting to 127.0.0.1:%1").arg(port)));
}

// After a refused password "Try again" asks for it, naming the server, and logs on with it.
TEST(TryAgainTest, RefusedPasswordIsAskedForAgain) {
    ScriptedRfbServer server(64, 48, "locked", "right");
    Dialogs dialogs;
    TForm1& form = dialogs.form;
    RecordedMessages messages;
    messages.chooseAction = true;
    QString prompt;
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
    EXPECT_EQ(server.ChallengesSent(), 2);
}

} // namespace
} // namespace corvex::shell::test
