/*
 * Checks one connect attempt at a time from the connection form. Its first status line names the
 * target, and the attempt ends when the session shows. An attempt that gets no answer is given up
 * after the form's timeout or stopped by Cancel. UnansweredAttemptTest runs against a listener
 * that accepts and stays mute and one that never accepts; its constructor has already started an
 * attempt whose window the tests watch. ServerCloseTest covers a running session's end: reported
 * when the server closes it, not when the user closes the window.
 */
#include "qt/ShellTestSupport.h"
#include "shell/connection/ConnectionFields.h"
#include "shell/viewer/SessionEndedBanner.h"
#include "shell/viewer/SessionRecovery.h"

#include <QLabel>
#include <QListWidget>
#include <gtest/gtest.h>
#include <ostream>

namespace corvex::shell::test {

// Found by the test framework through the enumeration's namespace.
static void PrintTo(SilentListener::Queue queue, std::ostream* out) {
    *out << (queue == SilentListener::Queue::Open ? "a listener that accepts" : "a full queue");
}

namespace {

using namespace std::chrono_literals;

QString Target(int port) {
    return QStringLiteral("127.0.0.1:%1").arg(port);
}

TEST(ConnectionAttemptTest, DefaultTimeoutIsFifteenSeconds) {
    Dialogs dialogs;
    EXPECT_EQ(dialogs.form.ConnectTimeout(), 15s);
}

TEST(ConnectionAttemptTest, TheTargetIsTheFirstStatusLine) {
    // Connecting stays true from the start of the attempt until the session shows.
    ConnectedSession session(64, 48, "desk");
    EXPECT_TRUE(session.form.Connecting());
    ASSERT_TRUE(session.Shown());
    EXPECT_FALSE(session.form.Connecting());
    const QStringList lines = StatusLines(session.form);
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0], "Connecting to " + Target(session.server.Port()));
    EXPECT_TRUE(lines[1].startsWith("Server Support Version:"));
}

// Suffixes for the parameterised test names.
const char* QueueName(SilentListener::Queue queue) {
    return queue == SilentListener::Queue::Open ? "AcceptsAndStaysMute" : "NeverAccepts";
}

// Servers that never answer: one accepts and stays mute, one never accepts at all.
class UnansweredAttemptTest : public ::testing::TestWithParam<SilentListener::Queue> {
protected:
    // The fixture connects at once. form refers into dialogs, which is declared before it, so the
    // reference is bound before the body uses it.
    UnansweredAttemptTest() : listener(GetParam()) {
        form.show();
        ConnectTo(form, listener.Port());
        window = form.ViewerWindow();
    }

    SilentListener listener;
    Dialogs dialogs;
    TForm1& form = dialogs.form;
    RecordedMessages messages;
    QPointer<TViewer_F> window;
};

TEST_P(UnansweredAttemptTest, IsGivenUpAfterTheTimeout) {
    // 300 ms keeps the test short; the give-up text shows it as 0.3 s.
    form.SetConnectTimeout(300ms);
    ConnectTo(form, listener.Port()); // replaces the attempt of the fixture, under the timeout
    const QPointer<TViewer_F> attempt = form.ViewerWindow();
    EXPECT_TRUE(WaitUntil([&] { return window.isNull(); })); // one attempt at a time
    ASSERT_TRUE(attempt);
    // Only the target line remains: the new attempt cleared the list, and the replaced attempt
    // left no line of its own.
    EXPECT_EQ(StatusLines(form), QStringList{"Connecting to " + Target(listener.Port())});

    ASSERT_TRUE(WaitUntil([&] { return attempt.isNull(); }));
    const QString given =
        "Gave up connecting to " + Target(listener.Port()) + ": no answer within 0.3 s";
    EXPECT_EQ(StatusLines(form).last(), given);
    // The same words go to the status list and, once, to a message.
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, given);
    EXPECT_EQ(messages.shown[0].caption, "Corvex VNC Viewer");
    EXPECT_FALSE(form.Connecting());
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.ViewerWindows().empty());
}

TEST_P(UnansweredAttemptTest, CancelStopsItAndTheNextCancelEndsTheProgram) {
    ASSERT_TRUE(window);
    EXPECT_TRUE(form.Connecting());
    // The first Cancel stops the attempt only; the buttons keep their captions afterwards.
    QTest::mouseClick(form.BitBtn2(), Qt::LeftButton);
    EXPECT_TRUE(WaitUntil([&] { return window.isNull(); }));
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.Connecting());
    EXPECT_EQ(StatusLines(form), (QStringList{"Connecting to " + Target(listener.Port()),
                                              "Stopped connecting to " + Target(listener.Port())}));
    // Stopping was the user's choice, so no message is shown.
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(form.BitBtn2()->text(), "C&ancel");
    EXPECT_EQ(form.BitBtn1()->text(), "&Connect");

    // With no attempt running, Cancel hides the form.
    QTest::mouseClick(form.BitBtn2(), Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
}

INSTANTIATE_TEST_SUITE_P(Servers, UnansweredAttemptTest,
                         ::testing::Values(SilentListener::Queue::Open,
                                           SilentListener::Queue::Full),
                         [](const auto& info) { return std::string(QueueName(info.param)); });

// In a status line, and over the session's own window (which stays), naming the server.
TEST(ServerCloseTest, TheServerEndingTheSessionIsTold) {
    ConnectedSession session(64, 48, "short");
    ASSERT_TRUE(session.Shown());
    RecordedMessages messages;
    session.server.Disconnect();
    // The banner sits on the session's window, which stays open.
    ASSERT_TRUE(WaitUntil([&] { return session.window->Recovery().Banner().isVisible(); }));
    // The server's close may reach the viewer as a reset, with requests still unread.
    const QString told = StatusLines(session.form).last();
    // A nonzero code adds the system's reason in brackets, as TextWithAndWithoutAReason shows; 0
    // adds nothing.
    EXPECT_TRUE(told == ServerClosedText(0) || told == ServerClosedText(10054))
        << told.toStdString();
    const QString shown = session.window->Recovery().Banner().Text()->text();
    EXPECT_TRUE(
        shown.startsWith(QStringLiteral("The connection to \"short\" (%1 port %2) was lost: ")
                             .arg(QStringLiteral("127.0.0.1"))
                             .arg(session.server.Port())))
        << shown.toStdString();
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_FALSE(session.form.isVisible());
}

TEST(ServerCloseTest, AUserClosingTheWindowIsNotTold) {
    ConnectedSession session(64, 48, "short");
    ASSERT_TRUE(session.Shown());
    RecordedMessages messages;
    const QStringList before = StatusLines(session.form);
    session.window->close();
    ASSERT_TRUE(WaitUntil([&] { return session.window.isNull(); }));
    QTest::qWait(100); // a message would be shown from the event loop
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(StatusLines(session.form), before);
}

TEST(ServerCloseTest, TextWithAndWithoutAReason) {
    EXPECT_EQ(ServerClosedText(0), "The server closed the connection");
    EXPECT_EQ(ServerClosedText(10054),
              "The server closed the connection (Connection reset by peer)");
}

} // namespace
} // namespace corvex::shell::test
