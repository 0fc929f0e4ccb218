#include "WindowTestSupport.h"
#include "shell/common/MessageBox.h"
#include "shell/viewer/SessionFailure.h"

#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>
#include <ostream>

namespace corvex::shell {

// Found by the test framework through the type's namespace.
static void PrintTo(const SessionFailure& failure, std::ostream* out) {
    *out << failure.text.toStdString();
}

} // namespace corvex::shell

namespace corvex::shell::test {
namespace {

// What openbox's default theme (Clearlooks, title layout NLIMC) sets beside the caption: the
// window icon and three buttons of about 16 pixels each, with the gaps around them.
constexpr int OpenboxTitleFurniture = 90;

// The caption's width in openbox's title font (its default: sans, 8 points, bold).
int OpenboxCaptionWidth(const QString& caption) {
    QFont font(QStringLiteral("Sans"));
    font.setPointSize(8);
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(caption);
}

struct Shown {
    int width = 0;
    bool textFits = false;
    bool settled = false;
};

// Shows the message as the program does, on the managed display, and measures the box once the
// window manager has framed it.
Shown ShowAndMeasure(const MessageRequest& request) {
    Shown shown;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            return;
        }
        look.stop();
        shown.settled = Settled(*box);
        shown.width = box->width();
        const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        shown.textFits = label != nullptr && label->width() >= label->minimumSizeHint().width() &&
                         label->height() >= label->heightForWidth(label->width());
        box->reject();
    });
    look.start(20);
    ShowMessage(request);
    return shown;
}

class MessageTitleWindowTest : public ::testing::TestWithParam<SessionFailure> {};

// The caption is read whole in the title bar however short the text, and the text whole in
// the box.
TEST_P(MessageTitleWindowTest, CaptionAndTextAreReadWhole) {
    const SessionFailure& failure = GetParam();
    const QString caption = QStringLiteral("Corvex VNC Viewer");
    const Shown shown = ShowAndMeasure(
        {nullptr, caption, failure.text, MessageIcon::None,
         failure.remedy == SessionFailure::Remedy::None ? QString() : QStringLiteral("Try again")});
    ASSERT_TRUE(shown.settled);
    EXPECT_GE(shown.width, OpenboxCaptionWidth(caption) + OpenboxTitleFurniture);
    EXPECT_TRUE(shown.textFits);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, MessageTitleWindowTest,
    ::testing::Values(ConnectFailed("foo", 5900, {viewer::ConnectFailure::Stage::Lookup, 11001}),
                      ConnectFailed("127.0.0.1", 5983,
                                    {viewer::ConnectFailure::Stage::Connect, 10061}),
                      PasswordRefused("127.0.0.1", 5983), SessionFailure{"Auth fail!", {}}),
    [](const auto& info) {
        return std::string(1, static_cast<char>('A' + info.index)) + "Message";
    });

} // namespace
} // namespace corvex::shell::test
