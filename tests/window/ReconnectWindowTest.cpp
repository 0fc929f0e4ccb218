/*
 * Checks recovery from a lost session against a real Xvnc. The test connects through the
 * connection dialog with a password and then stops the server. It checks that the viewer window
 * stays up with a banner over the last frame. Then it restarts the server and clicks the banner's
 * button to log on again at the same size.
 */
#include "WindowTestSupport.h"
#include "shell/viewer/SessionEndedBanner.h"
#include "shell/viewer/SessionRecovery.h"
#include "xservers/XvncServer.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace corvex::shell::test {
namespace {

constexpr char Password[] = "reconnect";

// A real Xvnc goes away under a session and comes back on the same port: the window says so
// over the last picture and "Reconnect" logs on again, with the password still in memory.
TEST(ReconnectWindowTest, XvncStoppedAndStartedAgainOnItsPort) {
    // Skips rather than fails where Xvnc is not found.
    if (!e2e::XvncServer::Available()) {
        GTEST_SKIP() << "Xvnc is not installed (scripts/setup.sh installs it)";
    }
    e2e::XvncServer server({.width = 400, .height = 300, .password = Password});
    ASSERT_TRUE(server.Running());
    Dialogs dialogs;
    TForm1& form = dialogs.form;
    form.show();
    TypeInto(*form.Edit3(), QString::fromLatin1(Password));
    ConnectTo(form, server.Port());
    // A QPointer, so the waits below see the window's deletion as null rather than as a dangling
    // pointer.
    const QPointer<TViewer_F> window = form.ViewerWindow();
    ASSERT_TRUE(WaitUntil([&] { return window && window->isVisible(); }));
    ASSERT_TRUE(Settled(*window));
    const QSize client = window->size();
    ASSERT_EQ(client, QSize(400, 300));
    const SessionEndedBanner& banner = window->Recovery().Banner();

    server.Stop();
    // Waits for either outcome, so a window closed with the session fails the next assertion with
    // its message instead of timing out.
    ASSERT_TRUE(WaitUntil([&] { return window.isNull() || banner.isVisible(); }));
    ASSERT_FALSE(window.isNull()) << "the window went with the session";
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(banner.geometry(), window->rect());
    EXPECT_EQ(banner.Picture().size(), client) << "the last picture, under the band";
    EXPECT_TRUE(banner.Text()->text().contains(
        QStringLiteral("(127.0.0.1 port %1) was lost").arg(server.Port())))
        << banner.Text()->text().toStdString();
    EXPECT_EQ(banner.Primary()->text(), "Reconnect");

    ASSERT_TRUE(server.Restart());
    QTest::mouseClick(banner.Primary(), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return window && window->Viewer().SessionRunning(); }));
    EXPECT_FALSE(banner.isVisible());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->Viewer().Port(), server.Port());
    EXPECT_EQ(window->Viewer().FrameWidth(), 400);
    EXPECT_EQ(window->size(), client);
}

} // namespace
} // namespace corvex::shell::test
