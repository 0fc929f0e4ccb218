#include "WindowDecoration.h"
#include "WindowTestSupport.h"
#include "rfb/ConnectingServer.h"
#include "shell/connection/ListeningWindow.h"
#include "viewer/ReverseListener.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace corvex::shell::test {
namespace {

// The titles the window manager shows for a window.
std::string ShownTitle(const QWidget& window) {
    std::string title;
    WaitUntil([&] {
        title = DecorationOf(window.winId()).title;
        return !title.empty();
    });
    return title;
}

// Waiting for servers, as a user sees it under a window manager: a framed window that says so;
// a server that connects shows in a window of its own, with the viewer's menu, whose
// "Dis&connect" ends that session while the listening goes on.
TEST(ListeningOnScreenWindowTest, ServerWindowsComeAndGoWhileTheListeningWindowStays) {
    Dialogs dialogs;
    auto listener = std::make_unique<viewer::ReverseListener>();
    ASSERT_EQ(listener->Listen(0), std::nullopt);
    const int port = listener->Port();
    dialogs.form.ListenWith(std::move(listener));
    ListeningWindow& listening = *dialogs.form.Listening();
    ASSERT_TRUE(Settled(listening));
    EXPECT_EQ(ShownTitle(listening), "Listening - Corvex VNC Viewer");

    const support::ConnectingServer server(port, 200, 120, "far");
    ASSERT_TRUE(WaitUntil(
        [&] { return listening.Windows().size() == 1 && listening.Windows()[0]->isVisible(); }));
    const QPointer<TViewer_F> window = listening.Windows()[0];
    ASSERT_TRUE(Settled(*window));
    EXPECT_EQ(ShownTitle(*window), "far - Corvex VNC Viewer (not encrypted)");
    EXPECT_EQ(window->View().size(), QSize(200, 120));

    ASSERT_TRUE(Activate(*window));
    const ShownMenuEntry disconnect = UseMenuEntry(
        [&] { QTest::keyClick(&window->View(), Qt::Key_F8); }, QStringLiteral("Dis&connect"), true);
    EXPECT_TRUE(disconnect.found);
    EXPECT_TRUE(WaitUntil([&] { return window.isNull(); }));
    EXPECT_TRUE(listening.isVisible());
    EXPECT_TRUE(listening.Listening());
    EXPECT_FALSE(dialogs.form.isVisible());
}

} // namespace
} // namespace corvex::shell::test
