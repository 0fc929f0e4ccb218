#include "qt/ShellTestSupport.h"
#include "viewer/CorvexVNCViewer.h"

#include <gtest/gtest.h>

namespace corvex::shell::test {
namespace {

// Connects through the dialog, as a user does for each session, and waits for the session's
// window to show; null when it does not.
QPointer<TViewer_F> ShownSession(TForm1& form, const ScriptedRfbServer& server) {
    form.show();
    ConnectTo(form, server.Port());
    const QPointer<TViewer_F> window = form.ViewerWindow();
    if (!WaitUntil([&] { return window && window->isVisible(); })) {
        return nullptr;
    }
    return window;
}

// Two sessions at once: the older server's new desktop size reaches the older window only.
TEST(ViewerWindowEventsTest, TheOlderDesktopsNewSizeResizesTheOlderWindowOnly) {
    ScriptedRfbServer olderServer(320, 240, "older");
    ScriptedRfbServer newerServer(200, 150, "newer");
    Dialogs dialogs;
    const QPointer<TViewer_F> older = ShownSession(dialogs.form, olderServer);
    const QPointer<TViewer_F> newer = ShownSession(dialogs.form, newerServer);
    ASSERT_TRUE(older && newer);
    ASSERT_NE(older, newer);

    olderServer.SendDesktopSize(400, 300);
    ASSERT_TRUE(WaitUntil([&] { return older->Viewer().FrameWidth() == 400; }));
    EXPECT_EQ(older->size(), QSize(400, 300));
    EXPECT_EQ(older->maximumSize(), QSize(400, 300));
    EXPECT_EQ(newer->size(), QSize(200, 150));
    EXPECT_EQ(newer->maximumSize(), QSize(200, 150));
    EXPECT_EQ(newer->windowTitle(), "newer - Corvex VNC Viewer (not encrypted)");
}

} // namespace
} // namespace corvex::shell::test
