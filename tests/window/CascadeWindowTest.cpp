#include "WindowTestSupport.h"

#include <gtest/gtest.h>

namespace corvex::shell::test {
namespace {

// Two "&Connect"s in a row: the second window opens down and to the right of the first, by
// the height of a title bar, so that both can be seen and grabbed.
TEST(CascadeWindowTest, TheNextSessionsWindowOpensOffsetFromThePrevious) {
    ScriptedRfbServer second(300, 200, "second");
    ConnectedSession session(300, 200, "first");
    ASSERT_TRUE(session.Shown());
    TViewer_F& first = *session.window;
    ASSERT_TRUE(Settled(first));

    session.form.show();
    ConnectTo(session.form, second.Port());
    QPointer<TViewer_F> next = session.form.ViewerWindow();
    ASSERT_NE(next.data(), &first);
    ASSERT_TRUE(WaitUntil([&] { return next && next->isVisible(); }));
    ASSERT_TRUE(Settled(*next));

    const int titleBar = FrameMargins(first).top();
    ASSERT_GT(titleBar, 0);
    EXPECT_EQ(FramePosition(*next), FramePosition(first) + QPoint(titleBar, titleBar));
}

} // namespace
} // namespace corvex::shell::test
