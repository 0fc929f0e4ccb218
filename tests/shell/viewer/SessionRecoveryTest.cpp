#include "shell/viewer/SessionRecovery.h"

#include "qt/ShellTestSupport.h"
#include "shell/options/OptionsDialog.h"
#include "shell/viewer/SessionEndedBanner.h"
#include "viewer/CorvexVNCViewer.h"

#include <QCheckBox>
#include <QLabel>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace corvex::shell::test {
namespace {

constexpr std::uint8_t UpdateRequestType = 3;

// Logs on through the dialog as a user does and waits for the session's window.
QPointer<TViewer_F> LogOn(TForm1& form, int port, const QString& password) {
    form.show();
    TypeInto(*form.Edit3(), password);
    ConnectTo(form, port);
    const QPointer<TViewer_F> window = form.ViewerWindow();
    if (!WaitUntil([&] { return window && window->isVisible(); })) {
        return nullptr;
    }
    return window;
}

bool BannerShown(const QPointer<TViewer_F>& window) {
    return window && window->Recovery().Banner().isVisible();
}

QString BannerText(const QPointer<TViewer_F>& window) {
    return window->Recovery().Banner().Text()->text();
}

// Two sessions: the one whose server went away says which server it was, over its own window,
// and "Reconnect" logs on to that server again with that session's port and password, whatever
// the dialog holds by then.
TEST(SessionRecoveryTest, TheLostSessionNamesItsServerAndReconnectsWithItsOwnSettings) {
    auto alpha = std::make_unique<ScriptedRfbServer>(320, 240, "alpha-desk", "alpha-pw");
    ScriptedRfbServer bravo(200, 150, "bravo-desk", "bravo-pw");
    const int alphaPort = alpha->Port();
    Dialogs dialogs;
    TForm1& form = dialogs.form;
    RecordedMessages messages;
    const QPointer<TViewer_F> first = LogOn(form, alphaPort, QStringLiteral("alpha-pw"));
    const QPointer<TViewer_F> second = LogOn(form, bravo.Port(), QStringLiteral("bravo-pw"));
    ASSERT_TRUE(first && second);

    alpha.reset();
    ASSERT_TRUE(WaitUntil([&] { return first.isNull() || BannerShown(first); }));
    ASSERT_FALSE(first.isNull()) << "the window of the lost session went";
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(BannerText(first).contains(
        QStringLiteral("\"alpha-desk\" (127.0.0.1 port %1) was lost").arg(alphaPort)))
        << BannerText(first).toStdString();
    EXPECT_EQ(first->Recovery().Banner().Primary()->text(), "Reconnect");
    EXPECT_TRUE(StatusLines(form).last().startsWith("The server closed the connection"));
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_FALSE(BannerShown(second));

    alpha = std::make_unique<ScriptedRfbServer>(320, 240, "alpha-desk", "alpha-pw", alphaPort);
    QTest::mouseClick(first->Recovery().Banner().Primary(), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return first && first->Viewer().SessionRunning(); }));
    EXPECT_FALSE(BannerShown(first));
    EXPECT_EQ(first->Viewer().FrameWidth(), 320);
    EXPECT_EQ(alpha->ChallengesSent(), 1); // its own password, at the first challenge
    EXPECT_TRUE(second->Viewer().SessionRunning());
    EXPECT_TRUE(messages.shown.empty());
}

// Set to reconnect by itself, the window tries again after waits of 1, 2, 4 ... seconds (the
// test ends each wait itself) until the server is back; then the waits start over.
TEST(SessionRecoveryTest, ReconnectsByItselfAfterGrowingWaits) {
    auto server = std::make_unique<ScriptedRfbServer>(64, 48, "auto");
    const int port = server->Port();
    Dialogs dialogs;
    dialogs.options.chkReconnect()->setChecked(true);
    std::vector<long> waits;
    const QPointer<TViewer_F> window = LogOn(dialogs.form, port, {});
    ASSERT_TRUE(window);
    SessionRecovery& recovery = window->Recovery();
    EXPECT_TRUE(recovery.Automatic());
    recovery.SetRetryClock([&](std::chrono::seconds wait) { waits.push_back(wait.count()); });

    server.reset();
    ASSERT_TRUE(WaitUntil([&] { return waits.size() == 1; }));
    EXPECT_TRUE(BannerText(window).contains("Reconnecting in 1 s"))
        << BannerText(window).toStdString();
    EXPECT_EQ(recovery.Banner().Primary()->text(), "Reconnect now");
    EXPECT_EQ(recovery.Banner().Secondary()->text(), "Cancel");
    for (const std::size_t attempts : {2u, 3u}) {
        recovery.Retry(); // the wait is over; the port still refuses
        ASSERT_TRUE(WaitUntil([&] { return waits.size() == attempts; }));
    }
    EXPECT_EQ(waits, (std::vector<long>{1, 2, 4}));
    EXPECT_TRUE(BannerText(window).contains("Connection refused by 127.0.0.1 port"));

    server = std::make_unique<ScriptedRfbServer>(64, 48, "auto", "", port);
    recovery.Retry();
    ASSERT_TRUE(WaitUntil([&] { return window->Viewer().SessionRunning(); }));
    EXPECT_FALSE(BannerShown(window));
    EXPECT_EQ(recovery.AutomaticAttempts(), 0);
    // A new session: its first request asks for the whole frame.
    ASSERT_TRUE(WaitUntil([&] { return !server->MessagesOfType(UpdateRequestType).empty(); }));
    EXPECT_EQ(server->MessagesOfType(UpdateRequestType)[0].bytes[1], 0) << "incremental";

    server.reset();
    ASSERT_TRUE(WaitUntil([&] { return waits.size() == 4; }));
    EXPECT_EQ(waits.back(), 1);
}

// "Cancel" stops the automatic attempts; the window offers "Reconnect" and "Close", and
// closing it brings the dialog back.
TEST(SessionRecoveryTest, CancelStopsReconnectingAndCloseEndsTheWindow) {
    auto server = std::make_unique<ScriptedRfbServer>(64, 48, "cancelled");
    Dialogs dialogs;
    dialogs.options.chkReconnect()->setChecked(true);
    int waits = 0;
    const QPointer<TViewer_F> window = LogOn(dialogs.form, server->Port(), {});
    ASSERT_TRUE(window);
    window->Recovery().SetRetryClock([&](std::chrono::seconds) { ++waits; });
    server.reset();
    ASSERT_TRUE(WaitUntil([&] { return waits == 1; }));

    QTest::mouseClick(window->Recovery().Banner().Secondary(), Qt::LeftButton);
    EXPECT_TRUE(BannerText(window).contains("Stopped reconnecting to 127.0.0.1 port"));
    EXPECT_EQ(window->Recovery().Banner().Primary()->text(), "Reconnect");
    EXPECT_EQ(window->Recovery().Banner().Secondary()->text(), "Close");
    EXPECT_FALSE(dialogs.form.isVisible());

    QTest::mouseClick(window->Recovery().Banner().Secondary(), Qt::LeftButton);
    EXPECT_TRUE(WaitUntil([&] { return window.isNull(); }));
    EXPECT_TRUE(dialogs.form.isVisible());
    EXPECT_EQ(waits, 1);
}

// A reconnection that the user stops while it runs leaves the window with its banner.
TEST(SessionRecoveryTest, CancelDuringAnAttemptKeepsTheWindow) {
    auto server = std::make_unique<ScriptedRfbServer>(64, 48, "mute later");
    const int port = server->Port();
    Dialogs dialogs;
    const QPointer<TViewer_F> window = LogOn(dialogs.form, port, {});
    ASSERT_TRUE(window);
    server.reset();
    ASSERT_TRUE(WaitUntil([&] { return BannerShown(window); }));

    SilentListener mute; // accepts and never answers
    window->Viewer().SetPort(mute.Port());
    QTest::mouseClick(window->Recovery().Banner().Primary(), Qt::LeftButton);
    EXPECT_TRUE(BannerText(window).startsWith("Reconnecting to 127.0.0.1 port"));
    EXPECT_TRUE(window->Recovery().Banner().Primary()->isHidden());
    QTest::mouseClick(window->Recovery().Banner().Secondary(), Qt::LeftButton);
    QTest::qWait(50); // a close reported late would end the window
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(BannerShown(window));
    EXPECT_EQ(window->Recovery().Banner().Primary()->text(), "Reconnect");
    EXPECT_FALSE(dialogs.form.isVisible());
}

} // namespace
} // namespace corvex::shell::test
