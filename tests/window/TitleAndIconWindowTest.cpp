#include "WindowDecoration.h"
#include "WindowTestSupport.h"
#include "shell/common/ProgramIcon.h"

#include <QTimer>
#include <gtest/gtest.h>
#include <string>

namespace corvex::shell::test {
namespace {

// The window's frame shows the title and the program's own icon, as the window manager is
// told them.
void ExpectTitleAndProgramIcon(const QWidget& window, const std::string& title) {
    WindowDecoration shown;
    EXPECT_TRUE(WaitUntil([&] {
        shown = DecorationOf(window.winId());
        return shown.title == title && shown.iconWidth > 0;
    })) << "the frame shows \""
        << shown.title << "\" and an icon of " << shown.iconWidth << " x " << shown.iconHeight
        << " pixels";
    if (shown.iconWidth == 0) {
        return;
    }
    const QImage expected = ProgramIcon()
                                .pixmap(QSize(shown.iconWidth, shown.iconHeight))
                                .toImage()
                                .convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(expected.size(), QSize(shown.iconWidth, shown.iconHeight));
    int different = 0;
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            const std::size_t at = static_cast<std::size_t>(y * shown.iconWidth + x);
            different += shown.iconArgb[at] != expected.pixel(x, y) ? 1 : 0;
        }
    }
    EXPECT_EQ(different, 0) << "pixels of the icon unlike the program's";
}

// Runs check on the modal dialog that open shows, then closes it.
void CheckModalDialog(const std::function<void()>& open,
                      const std::function<void(QWidget&)>& check) {
    bool checked = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (dialog == nullptr || !dialog->isVisible()) {
            return;
        }
        poll.stop();
        check(*dialog);
        checked = true;
        dialog->close();
    });
    poll.start(10);
    open();
    EXPECT_TRUE(checked);
}

// Every window names the program and shows its icon: the viewer window after the remote
// desktop, the connection dialog, the options dialog and the message boxes.
TEST(TitleAndIconWindowTest, WindowsNameTheProgramAndShowItsIcon) {
    ASSERT_FALSE(ProgramIcon().isNull());
    ConnectedSession session(200, 120, "ux82");
    ASSERT_TRUE(session.Shown());
    ASSERT_TRUE(Settled(*session.window));
    {
        SCOPED_TRACE("viewer window");
        ExpectTitleAndProgramIcon(*session.window, "ux82 - Corvex VNC Viewer (not encrypted)");
    }
    {
        SCOPED_TRACE("connection dialog");
        ExpectTitleAndProgramIcon(session.form, "Corvex VNC Viewer");
    }
    {
        SCOPED_TRACE("options dialog");
        CheckModalDialog([&] { session.form.BitBtn3Click(); },
                         [](QWidget& dialog) {
                             ExpectTitleAndProgramIcon(dialog, "Options - Corvex VNC Viewer");
                         });
    }
    {
        SCOPED_TRACE("about box");
        CheckModalDialog([&] { session.window->About1Click(); },
                         [](QWidget& dialog) {
                             ExpectTitleAndProgramIcon(dialog, "About - Corvex VNC Viewer");
                         });
    }
}

} // namespace
} // namespace corvex::shell::test
