#include "qt/ShellTestSupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <gtest/gtest.h>

// The clipboard between Qt and the control: UTF-8 at the seam, and Latin-1 on the wire to a
// server without the extended clipboard.
namespace corvex::shell::test {
namespace {

const QString Mixed = QStringLiteral("\u00E9 \u20AC \u65E5\u672C \U0001F600\n");
const std::string MixedUtf8 = "\xC3\xA9 \xE2\x82\xAC \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80\n";

TEST(ViewerClipboardTest, TextCrossesTheSeamAsUtf8) {
    ConnectedSession session(FrameWidth, FrameHeight, "utf-8 seam");
    ASSERT_TRUE(session.Shown());
    QClipboard* clipboard = QGuiApplication::clipboard();
    ViewerWidget& view = session.View();

    view.SetClipboardText(MixedUtf8);
    EXPECT_EQ(clipboard->text(), Mixed);
    clipboard->setText(QStringLiteral("\u65E5\u672C"));
    EXPECT_TRUE(WaitUntil([&] { return view.ClipboardText() == "\xE6\x97\xA5\xE6\x9C\xAC"; }));
}

// Each character outside Latin-1 reaches such a server as one '?'.
TEST(ViewerClipboardTest, Latin1ServerSeesAQuestionMarkPerCharacterItCannotHold) {
    ConnectedSession session(FrameWidth, FrameHeight, "latin-1 server");
    ASSERT_TRUE(session.Shown());
    QGuiApplication::clipboard()->setText(Mixed);
    const std::string sent("\xE9 ? ?? ?\n\0", 10);
    EXPECT_TRUE(WaitUntil([&] {
        for (const ClientMessage& message : session.server.MessagesOfType(6)) {
            if (std::string(message.bytes.begin() + 8, message.bytes.end()) == sent)
                return true;
        }
        return false;
    }));
}

} // namespace
} // namespace corvex::shell::test
