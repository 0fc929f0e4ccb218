#include "WindowTestSupport.h"
#include "shell/common/RadioGroup.h"

#include <QGuiApplication>
#include <QLabel>
#include <QRadioButton>
#include <QScreen>
#include <gtest/gtest.h>
#include <vector>

namespace corvex::shell::test {
namespace {

// A widget's bounds in its window's coordinates.
QRect BoundsInWindow(const QWidget& widget) {
    return {widget.mapTo(widget.window(), QPoint(0, 0)), widget.size()};
}

// Shown by the window manager, the dialog's frame lies on the screen, and each of the fields
// is visible inside the dialog, as large as it asks to be, and clear of the others.
void ExpectFieldsFitOnScreen(QWidget& dialog, const std::vector<QWidget*>& fields) {
    dialog.show();
    ASSERT_TRUE(Settled(dialog));
    const QMargins frame = FrameMargins(dialog);
    const QRect framed(FramePosition(dialog), dialog.size().grownBy(frame));
    EXPECT_TRUE(dialog.screen()->geometry().contains(framed))
        << framed.width() << " x " << framed.height() << " at " << framed.x() << ", " << framed.y();
    const QRect client = dialog.rect();
    for (QWidget* field : fields) {
        const std::string name =
            field->metaObject()->className() + std::string(" ") + field->objectName().toStdString();
        SCOPED_TRACE(name);
        EXPECT_TRUE(field->isVisible());
        EXPECT_TRUE(client.contains(BoundsInWindow(*field)));
        EXPECT_GE(field->width(), field->sizeHint().width());
        EXPECT_GE(field->height(), field->minimumSizeHint().height());
        for (QWidget* other : fields) {
            if (other != field && !other->isAncestorOf(field) && !field->isAncestorOf(other)) {
                EXPECT_FALSE(BoundsInWindow(*other).intersects(BoundsInWindow(*field)));
            }
        }
    }
    dialog.hide();
}

TEST(SecurityFieldsWindowTest, TheUserNameFitsTheConnectionDialog) {
    Dialogs dialogs;
    ExpectFieldsFitOnScreen(dialogs.form, {dialogs.form.lblUserName(), dialogs.form.edUserName(),
                                           dialogs.form.Label3(), dialogs.form.Edit3(),
                                           dialogs.form.BitBtn3(), dialogs.form.ListBox1()});
}

TEST(SecurityFieldsWindowTest, TheSecurityBoxFitsTheOptionsDialog) {
    Dialogs dialogs;
    TOption_F& options = dialogs.options;
    std::vector<QWidget*> fields{options.GroupBoxSecurity(), options.edX509CaFile(),
                                 options.btnX509CaBrowse(), options.lblSecurityTypes(),
                                 options.BitBtn1()};
    for (int i = 0; i < options.rgEncryption()->Count(); ++i) {
        fields.push_back(options.rgEncryption()->Item(i));
    }
    ExpectFieldsFitOnScreen(options, fields);
}

} // namespace
} // namespace corvex::shell::test
