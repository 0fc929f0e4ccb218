/*
 * Tests the options dialog: its layout and start state, ApplyOptionsFrom copying its controls into
 * a viewer control, and LoadOptionsInto copying a control back into the dialog. It also tests how
 * the dialog behaves when shown before a connection or for an active viewer window.
 * RecordingControl offers the getters and setters the two functions use and logs each setter's
 * name, so both the values and the order of the calls can be checked. WhileShown queues a
 * zero-delay timer and then calls the function that shows the dialog modally. The queued action
 * then runs inside the dialog's own event loop, and the dialog is rejected afterwards if it is
 * still open.
 */
#include "qt/ShellTestSupport.h"
#include "shell/common/RadioGroup.h"
#include "shell/options/OptionMapping.h"
#include "shell/viewer/ViewerWidget.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace corvex::shell::test {
namespace {

using viewer::TemuPixelFmt;
using viewer::TVNCCodec;

// A control stand-in that records the order of the setters ApplyOptions calls.
struct RecordingControl {
    // Each field starts at its own default, so a test that sets only a few fields sees these for
    // the rest when LoadOptionsInto reads the control.
    TVNCCodec codec = viewer::vncHextile;
    bool autoQuality = false;
    std::optional<int> jpegQuality;
    TemuPixelFmt pixelFormat = viewer::VNCAuto;
    bool transferKeys = true;
    bool transferMouse = true;
    bool transferLocalClipboard = true;
    bool transferServerClipBoard = true;
    bool shareDesktop = false;
    bool stretch = false;
    bool enableBell = false;
    bool localCursor = true;
    bool resizeRemote = true;
    viewer::EncryptionPolicy encryption = viewer::EncryptionPolicy::Prefer;
    std::string x509CaFile;
    // One setter name per call, in call order, including calls that store an unchanged value.
    std::vector<std::string> calls;

    TVNCCodec Codec() const { return codec; }
    bool AutoQuality() const { return autoQuality; }
    std::optional<int> JpegQuality() const { return jpegQuality; }
    TemuPixelFmt PixelFormat() const { return pixelFormat; }
    bool TransferKeys() const { return transferKeys; }
    bool TransferMouse() const { return transferMouse; }
    bool TransferLocalClipboard() const { return transferLocalClipboard; }
    bool TransferServerClipBoard() const { return transferServerClipBoard; }
    bool ShareDesktop() const { return shareDesktop; }
    bool Stretch() const { return stretch; }
    bool EnableBell() const { return enableBell; }
    bool LocalCursor() const { return localCursor; }
    bool ResizeRemote() const { return resizeRemote; }
    viewer::EncryptionPolicy Encryption() const { return encryption; }
    const std::string& X509CaFile() const { return x509CaFile; }

    void SetCodec(TVNCCodec v) { Record("Codec", codec, v); }
    void SetAutoQuality(bool v) { Record("AutoQuality", autoQuality, v); }
    void SetJpegQuality(std::optional<int> v) { Record("JpegQuality", jpegQuality, v); }
    void SetPixelFormat(TemuPixelFmt v) { Record("PixelFormat", pixelFormat, v); }
    void SetTransferKeys(bool v) { Record("TransferKeys", transferKeys, v); }
    void SetTransferMouse(bool v) { Record("TransferMouse", transferMouse, v); }
    void SetTransferLocalClipboard(bool v) {
        Record("TransferLocalClipboard", transferLocalClipboard, v);
    }
    void SetTransferServerClipBoard(bool v) {
        Record("TransferServerClipBoard", transferServerClipBoard, v);
    }
    void SetShareDesktop(bool v) { Record("ShareDesktop", shareDesktop, v); }
    void SetStretch(bool v) { Record("Stretch", stretch, v); }
    void SetEnableBell(bool v) { Record("EnableBell", enableBell, v); }
    void SetLocalCursor(bool v) { Record("LocalCursor", localCursor, v); }
    void SetResizeRemote(bool v) { Record("ResizeRemote", resizeRemote, v); }
    void SetEncryption(viewer::EncryptionPolicy v) { Record("Encryption", encryption, v); }
    void SetX509CaFile(const std::string& v) { Record("X509CaFile", x509CaFile, v); }

private:
    // The name is appended before the value is stored, so every call is logged whether or not it
    // changes the field.
    template <class T> void Record(const char* name, T& field, const T& value) {
        calls.emplace_back(name);
        field = value;
    }
};

// Clicks a check box or radio button where its indicator is.
void ClickIndicator(QAbstractButton& button) {
    // An x of 6 at half the height puts the click on the indicator at the button's left edge
    // rather than on its text.
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(6, button.height() / 2));
}

// Runs action on the options dialog once it is shown modally by show(); the action ends
// with OK or Cancel.
void WhileShown(TOption_F& dialog, const std::function<void()>& action,
                const std::function<void()>& show) {
    QTimer::singleShot(0, &dialog, [&] {
        // The action runs only if show() has made this dialog the active modal widget; otherwise
        // it is skipped, which the test for no active viewer window relies on.
        if (QApplication::activeModalWidget() == &dialog) {
            action();
        }
        if (dialog.isVisible()) {
            dialog.reject(); // never leave a test blocked
        }
    });
    show();
}

TEST(OptionsDialogTest, LayoutAndStartState) {
    TOption_F dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, WaitMilliseconds));
    EXPECT_EQ(dialog.windowTitle(), "Options - Corvex VNC Viewer");
    // The described sizes are the least the frame and its controls take; the font in use
    // may need more.
    EXPECT_GE(dialog.width(), 445);
    EXPECT_GE(dialog.height(), 251);
    // Equal minimum and maximum sizes keep the dialog at one fixed size.
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    EXPECT_EQ(dialog.font().family(), "Arial");
    EXPECT_EQ(dialog.font().pixelSize(), 12);

    const struct {
        QWidget* widget;
        QWidget* parent;
        QSize size; // empty: as large as its caption
        const char* caption;
    } components[] = {
        {dialog.GroupBox1(), &dialog, {193, 191}, "Format and Encoding"},
        {dialog.rgEncoding(), dialog.GroupBox1(), {161, 121}, "Encoding"},
        {dialog.chkBitColor(), dialog.GroupBox1(), {}, "Use 8-Bit Color"},
        {dialog.GroupBox2(), &dialog, {219, 95}, "Display"},
        {dialog.chkViewOnly(), dialog.GroupBox2(), {}, "View Only (Inputs Ignored)"},
        {dialog.chkFullScreen(), dialog.GroupBox2(), {}, "Full-Screen Mode"},
        {dialog.chkStretch(), dialog.GroupBox2(), {}, "Stretch"},
        {dialog.GroupBox3(), &dialog, {220, 95}, "Misc"},
        {dialog.chkShared(), dialog.GroupBox3(), {}, "Shared (Don't Disconnect others)"},
        {dialog.chkBell(), dialog.GroupBox3(), {}, "Deiconify On Bell"},
        {dialog.chkClipboard(), dialog.GroupBox3(), {}, "Disable Clipboard Transfer"},
        {dialog.chkReconnect(), dialog.GroupBox3(), {}, "Reconnect Automatically"},
        {dialog.BitBtn1(), &dialog, {75, 25}, "OK"},
        {dialog.BitBtn2(), &dialog, {75, 25}, "Cancel"},
    };
    // Each component is checked for its parent, its least size and, where it has one, its caption.
    for (const auto& c : components) {
        EXPECT_EQ(c.widget->parentWidget(), c.parent) << c.caption;
        // A default QSize has negative width and height, so entries without a size always pass
        // these two checks.
        EXPECT_GE(c.widget->width(), c.size.width()) << c.caption;
        EXPECT_GE(c.widget->height(), c.size.height()) << c.caption;
        // Captions are compared only for group boxes and buttons.
        if (auto* box = dynamic_cast<QGroupBox*>(c.widget)) {
            EXPECT_EQ(box->title(), c.caption);
        } else if (auto* button = dynamic_cast<QAbstractButton*>(c.widget)) {
            EXPECT_EQ(button->text(), c.caption);
        }
        // Only "Shared" starts checked: a connection leaves the other viewers connected.
        if (auto* check = dynamic_cast<QCheckBox*>(c.widget)) {
            EXPECT_EQ(check->isChecked(), check == dialog.chkShared()) << c.caption;
        }
    }
    // "Format and Encoding" on the left, "Display" above "Misc" on the right, the boxes of
    // each group in their order top to bottom, OK then Cancel below everything.
    const QRect format = dialog.GroupBox1()->geometry();
    const QRect display = dialog.GroupBox2()->geometry();
    const QRect misc = dialog.GroupBox3()->geometry();
    // The format box ends left of the display box, and the display and misc boxes share a left
    // edge with display above misc.
    EXPECT_LT(format.right(), display.left());
    EXPECT_EQ(display.left(), misc.left());
    EXPECT_LT(display.bottom(), misc.top());
    EXPECT_LT(dialog.rgEncoding()->geometry().bottom(), dialog.chkBitColor()->geometry().top());
    // The local cursor is on to begin with, below "Stretch".
    EXPECT_EQ(dialog.chkLocalCursor()->parentWidget(), dialog.GroupBox2());
    EXPECT_EQ(dialog.chkLocalCursor()->text(), "Local Cursor");
    EXPECT_TRUE(dialog.chkLocalCursor()->isChecked());
    // So is the remote desktop following the window, below the local cursor.
    EXPECT_EQ(dialog.chkResizeRemote()->parentWidget(), dialog.GroupBox2());
    EXPECT_EQ(dialog.chkResizeRemote()->text(), "Resize remote session to the window");
    EXPECT_TRUE(dialog.chkResizeRemote()->isChecked());
    // In each column every box lies wholly below the one before it and starts at the same left
    // edge.
    for (const auto& column :
         {std::vector<QWidget*>{dialog.chkViewOnly(), dialog.chkFullScreen(), dialog.chkStretch(),
                                dialog.chkLocalCursor(), dialog.chkResizeRemote()},
          std::vector<QWidget*>{dialog.chkShared(), dialog.chkBell(), dialog.chkClipboard(),
                                dialog.chkReconnect()}}) {
        for (std::size_t i = 1; i < column.size(); ++i) {
            EXPECT_LT(column[i - 1]->geometry().bottom(), column[i]->geometry().top());
            EXPECT_EQ(column[i - 1]->geometry().left(), column[i]->geometry().left());
        }
    }
    const QRect ok = dialog.BitBtn1()->geometry();
    const QRect cancel = dialog.BitBtn2()->geometry();
    EXPECT_LT(ok.right(), cancel.left());
    EXPECT_EQ(ok.top(), cancel.top());
    // The buttons sit below whichever of the format and misc boxes reaches lower.
    EXPECT_GT(ok.top(), std::max(format.bottom(), misc.bottom()));
    ASSERT_EQ(dialog.rgEncoding()->Count(), 8);
    // This item order is the index order that EncodingItemsMapBothWays maps to codecs.
    const char* items[] = {"Hextile", "CoRRE", "RRE", "Copyrect", "RAW", "ZRLE", "Tight", "Auto"};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(dialog.rgEncoding()->Item(i)->text(), items[i]);
    }
    // Auto, with the quality following the link, to begin with.
    EXPECT_EQ(dialog.rgEncoding()->ItemIndex(), 7);
    // AutoQualityValue is the spin box value that it shows as the text "Auto".
    EXPECT_EQ(dialog.seQuality()->value(), TOption_F::AutoQualityValue);
    EXPECT_EQ(dialog.seQuality()->text(), "Auto");
    EXPECT_FALSE(dialog.chkLossless()->isChecked());
    EXPECT_EQ(dialog.chkLossless()->text(), "Lossless (No JPEG)");
    // OK is the default button, so Return in the dialog accepts it.
    EXPECT_TRUE(dialog.BitBtn1()->isDefault());
}

TEST(OptionsDialogTest, ApplyOptionsSetsEveryPropertyInOrder) {
    TOption_F dialog;
    // Item 3 is "Copyrect", checked below as vncCopyRect.
    dialog.rgEncoding()->SetItemIndex(3);
    dialog.chkBitColor()->setChecked(true);
    // View-only is expected to turn off both key and mouse transfer.
    dialog.chkViewOnly()->setChecked(true);
    // "Disable Clipboard Transfer" checked is expected to turn off both clipboard directions.
    dialog.chkClipboard()->setChecked(true);
    dialog.chkShared()->setChecked(true);
    dialog.chkStretch()->setChecked(true);
    dialog.chkBell()->setChecked(true);
    dialog.chkLocalCursor()->setChecked(false);
    dialog.chkResizeRemote()->setChecked(false);
    // Item 0 of the encryption group maps to EncryptionPolicy::Always.
    dialog.rgEncryption()->SetItemIndex(0);
    dialog.edX509CaFile()->setText(" /etc/corvex/ca.pem ");
    RecordingControl control;
    ApplyOptionsFrom(dialog, control);
    // The exact order is asserted: both quality setters come before the codec, and encryption and
    // the CA file come last, so reordering the setters in ApplyOptionsFrom fails here.
    EXPECT_EQ(control.calls,
              (std::vector<std::string>{"AutoQuality", "JpegQuality", "Codec", "PixelFormat",
                                        "TransferKeys", "TransferMouse", "TransferLocalClipboard",
                                        "TransferServerClipBoard", "ShareDesktop", "Stretch",
                                        "EnableBell", "LocalCursor", "ResizeRemote", "Encryption",
                                        "X509CaFile"}));
    EXPECT_FALSE(control.localCursor);
    EXPECT_FALSE(control.resizeRemote);
    EXPECT_EQ(control.encryption, viewer::EncryptionPolicy::Always);
    EXPECT_EQ(control.x509CaFile, "/etc/corvex/ca.pem"); // without the blanks around it
    EXPECT_EQ(control.codec, viewer::vncCopyRect);
    EXPECT_EQ(control.pixelFormat, viewer::VNC8Bit);
    EXPECT_FALSE(control.transferKeys || control.transferMouse || control.transferLocalClipboard ||
                 control.transferServerClipBoard);
    EXPECT_TRUE(control.shareDesktop && control.stretch && control.enableBell);
}

TEST(OptionsDialogTest, EncodingItemsMapBothWays) {
    // The array index is the encoding item index: item 4 maps to vncRAW and item 7 to vncAuto.
    const TVNCCodec codecs[] = {viewer::vncHextile,  viewer::vncCoRRE, viewer::vncRRE,
                                viewer::vncCopyRect, viewer::vncRAW,   viewer::vncZRLE,
                                viewer::vncTight,    viewer::vncAuto};
    TOption_F dialog;
    for (int item = 0; item < 8; ++item) {
        RecordingControl control;
        dialog.rgEncoding()->SetItemIndex(item);
        ApplyOptionsFrom(dialog, control);
        EXPECT_EQ(control.codec, codecs[item]);
        // Clearing the selection makes sure LoadOptionsInto, not the earlier SetItemIndex, selects
        // the item checked next.
        dialog.rgEncoding()->SetItemIndex(-1);
        LoadOptionsInto(dialog, control);
        EXPECT_EQ(dialog.rgEncoding()->ItemIndex(), item);
    }
    // No item selected leaves the encoding alone.
    dialog.rgEncoding()->SetItemIndex(-1);
    EXPECT_EQ(dialog.rgEncoding()->ItemIndex(), -1);
    RecordingControl control;
    control.codec = viewer::vncRRE;
    ApplyOptionsFrom(dialog, control);
    EXPECT_EQ(control.codec, viewer::vncRRE);
    // No Codec call is made at all, not merely one that stores the same value.
    EXPECT_EQ(std::count(control.calls.begin(), control.calls.end(), "Codec"), 0);
}

// The quality field and "Lossless" against the control's two quality properties, both ways.
TEST(OptionsDialogTest, QualityFieldsMapBothWays) {
    struct Case {
        const char* name;
        int quality; // the field's value
        bool lossless;
        bool autoQuality;
        std::optional<int> jpegQuality;
    };
    // Auto quality gives autoQuality true with no JPEG quality; a number gives that JPEG quality
    // with auto off; Lossless gives both off with no quality.
    const Case cases[] = {
        {"auto", TOption_F::AutoQualityValue, false, true, std::nullopt},
        {"quality_0", 0, false, false, 0},
        {"quality_9", 9, false, false, 9},
        {"lossless", TOption_F::AutoQualityValue, true, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TOption_F dialog;
        dialog.seQuality()->setValue(c.quality);
        dialog.chkLossless()->setChecked(c.lossless);
        // Checking "Lossless" disables the quality field.
        EXPECT_EQ(dialog.seQuality()->isEnabled(), !c.lossless);
        RecordingControl control;
        ApplyOptionsFrom(dialog, control);
        EXPECT_EQ(control.autoQuality, c.autoQuality);
        EXPECT_EQ(control.jpegQuality, c.jpegQuality);
        // A fresh dialog for loading, so nothing set on the first dialog can make the loaded
        // values pass.
        TOption_F shown;
        LoadOptionsInto(shown, control);
        // In the lossless case the loaded field goes back to the auto value, since the control
        // holds no quality.
        EXPECT_EQ(shown.seQuality()->value(), c.quality);
        EXPECT_EQ(shown.chkLossless()->isChecked(), c.lossless);
    }
    // "Lossless" wins over a quality in the field.
    TOption_F dialog;
    dialog.seQuality()->setValue(4);
    dialog.chkLossless()->setChecked(true);
    RecordingControl control;
    ApplyOptionsFrom(dialog, control);
    EXPECT_FALSE(control.autoQuality);
    EXPECT_EQ(control.jpegQuality, std::nullopt);
}

TEST(OptionsDialogTest, LoadOptionsReadsKeysAndLocalClipboardOnly) {
    TOption_F dialog;
    RecordingControl control;
    control.transferKeys = false; // mouse still forwarded
    control.transferLocalClipboard = false;
    control.pixelFormat = viewer::VNC8Bit;
    control.stretch = true;
    control.localCursor = false;
    control.resizeRemote = false;
    LoadOptionsInto(dialog, control);
    EXPECT_FALSE(dialog.chkLocalCursor()->isChecked());
    EXPECT_FALSE(dialog.chkResizeRemote()->isChecked());
    // View-only is checked because transferKeys alone is false, though the mouse is still
    // forwarded.
    EXPECT_TRUE(dialog.chkViewOnly()->isChecked());
    // The clipboard box follows the local clipboard direction alone.
    EXPECT_TRUE(dialog.chkClipboard()->isChecked());
    EXPECT_TRUE(dialog.chkBitColor()->isChecked());
    EXPECT_TRUE(dialog.chkStretch()->isChecked());
    EXPECT_FALSE(dialog.chkBell()->isChecked());
    EXPECT_FALSE(dialog.chkShared()->isChecked());
    // Apply then writes the mouse and server clipboard from those same boxes, so both become false
    // though the control held them true.
    ApplyOptionsFrom(dialog, control);
    EXPECT_FALSE(control.transferMouse);
    EXPECT_FALSE(control.transferServerClipBoard);
}

TEST(OptionsDialogTest, BeforeAConnectionSharedAndFullScreenAreBothEnabled) {
    Dialogs dialogs;
    bool shown = false;
    // BitBtn3Click on the form opens the dialog while there is no connection.
    WhileShown(
        dialogs.options,
        [&] {
            shown = true;
            EXPECT_TRUE(dialogs.options.chkShared()->isEnabled());
            EXPECT_TRUE(dialogs.options.chkFullScreen()->isEnabled());
            ClickIndicator(*dialogs.options.chkShared());
            ClickIndicator(*dialogs.options.chkFullScreen());
            // BitBtn2 is Cancel, which still keeps both clicks, as checked after the dialog
            // closes.
            QTest::mouseClick(dialogs.options.BitBtn2(), Qt::LeftButton);
        },
        [&] { dialogs.form.BitBtn3Click(); });
    EXPECT_TRUE(shown);
    // Both clicks are kept for the next "&Connect": "Shared" was checked to begin with.
    EXPECT_FALSE(dialogs.options.chkShared()->isChecked());
    EXPECT_TRUE(dialogs.options.chkFullScreen()->isChecked());
}

TEST(OptionsDialogTest, CancelKeepsTheEditsForTheNextConnect) {
    SilentListener listener;
    Dialogs dialogs;
    TOption_F& options = dialogs.options;
    dialogs.form.show();
    ConnectTo(dialogs.form, listener.Port());
    TViewer_F& window = *dialogs.form.ViewerWindow();
    // Share desktop is set on the running viewer so the dialog, shown for this window, displays it
    // checked.
    window.Viewer().SetShareDesktop(true);
    ASSERT_TRUE(Activate(window));

    bool shown = false;
    WhileShown(
        options,
        [&] {
            shown = true;
            EXPECT_TRUE(options.chkFullScreen()->isEnabled());
            // With a window active, "Shared" is shown but cannot be changed, while full-screen
            // stays editable.
            EXPECT_FALSE(options.chkShared()->isEnabled());
            EXPECT_FALSE(options.chkFullScreen()->isChecked());
            EXPECT_TRUE(options.chkShared()->isChecked());
            // Item 4 is RAW, the codec the next connection must use.
            ClickIndicator(*options.rgEncoding()->Item(4));
            ClickIndicator(*options.chkStretch());
            ClickIndicator(*options.chkFullScreen());
            QTest::mouseClick(options.BitBtn2(), Qt::LeftButton);
        },
        [&] { dialogs.form.Options1Click(); });
    ASSERT_TRUE(shown);
    // Cancel leaves the active window on Auto, the dialog's start encoding.
    EXPECT_EQ(window.Viewer().Codec(), viewer::vncAuto);
    EXPECT_FALSE(window.Viewer().Stretch());
    EXPECT_FALSE(window.FullScreen());
    // The dialog itself keeps the cancelled edits.
    EXPECT_EQ(options.rgEncoding()->ItemIndex(), 4);
    EXPECT_TRUE(options.chkStretch()->isChecked());

    ConnectTo(dialogs.form, listener.Port());
    TViewer_F& next = *dialogs.form.ViewerWindow();
    ASSERT_NE(&next, &window);
    // The new window takes the kept edits: RAW, Stretch and full-screen, and Shared as loaded from
    // the first window.
    EXPECT_EQ(next.Viewer().Codec(), viewer::vncRAW);
    EXPECT_TRUE(next.Viewer().Stretch());
    EXPECT_TRUE(next.Viewer().ShareDesktop());
    EXPECT_TRUE(next.FullScreen());
}

TEST(OptionsDialogTest, OkAppliesToTheActiveWindowButNotItsFullScreenMode) {
    SilentListener listener;
    Dialogs dialogs;
    TOption_F& options = dialogs.options;
    dialogs.form.show();
    ConnectTo(dialogs.form, listener.Port());
    TViewer_F& window = *dialogs.form.ViewerWindow();
    ASSERT_TRUE(Activate(window));

    WhileShown(
        options,
        [&] {
            // Item 2 is RRE, applied to the window on OK.
            ClickIndicator(*options.rgEncoding()->Item(2));
            ClickIndicator(*options.chkBell());
            // View-only is expected to turn off both key and mouse transfer on the window.
            ClickIndicator(*options.chkViewOnly());
            ClickIndicator(*options.chkFullScreen());
            ClickIndicator(*options.chkLocalCursor());
            // BitBtn1 is OK, which applies everything except the full-screen choice to the active
            // window.
            QTest::mouseClick(options.BitBtn1(), Qt::LeftButton);
        },
        [&] { dialogs.form.Options1Click(); });
    EXPECT_FALSE(window.Viewer().LocalCursor());
    EXPECT_EQ(window.Viewer().Codec(), viewer::vncRRE);
    EXPECT_TRUE(window.Viewer().EnableBell());
    EXPECT_FALSE(window.Viewer().TransferKeys());
    EXPECT_FALSE(window.Viewer().TransferMouse());
    EXPECT_FALSE(window.FullScreen());
    // The full-screen click stays in the dialog for a later connection while the window stays
    // windowed.
    EXPECT_TRUE(options.chkFullScreen()->isChecked());
}

TEST(OptionsDialogTest, WithoutAnActiveViewerWindowNothingIsShown) {
    Dialogs dialogs;
    ASSERT_TRUE(Activate(dialogs.form));
    bool shown = false;
    WhileShown(
        dialogs.options, [&] { shown = true; }, [&] { dialogs.form.Options1Click(); });
    // qWait(0) lets the queued timer fire, so shown would be set if a modal dialog had opened.
    QTest::qWait(0);
    EXPECT_FALSE(shown);
}

TEST(SmoothOptionTest, SmoothIsCheckedBelowStretchToBeginWith) {
    TOption_F dialog;
    dialog.show();
    QCheckBox* smooth = dialog.chkSmooth();
    EXPECT_EQ(smooth->parentWidget(), dialog.GroupBox2());
    EXPECT_EQ(smooth->text(), "Smooth");
    // Smooth starts checked and sits between Stretch and Local Cursor in the display box.
    EXPECT_TRUE(smooth->isChecked());
    EXPECT_LT(dialog.chkStretch()->geometry().bottom(), smooth->geometry().top());
    EXPECT_LT(smooth->geometry().bottom(), dialog.chkLocalCursor()->geometry().top());
}

// "&Connect" gives the new window the dialog's choice; "Connection &Options" shows the
// active window's and OK gives it the edited one.
TEST(SmoothOptionTest, TheWindowDrawsAsTheDialogSays) {
    SilentListener listener;
    Dialogs dialogs;
    TOption_F& options = dialogs.options;
    // Unchecked before connecting, so the new window's view starts without smooth scaling.
    options.chkSmooth()->setChecked(false);
    dialogs.form.show();
    ConnectTo(dialogs.form, listener.Port());
    TViewer_F& window = *dialogs.form.ViewerWindow();
    EXPECT_FALSE(window.View().SmoothScaling());
    ASSERT_TRUE(Activate(window));

    bool shownChecked = true;
    WhileShown(
        options,
        [&] {
            // Records what the dialog shows for the active window, which was loaded from that
            // window's state.
            shownChecked = options.chkSmooth()->isChecked();
            ClickIndicator(*options.chkSmooth());
            QTest::mouseClick(options.BitBtn1(), Qt::LeftButton);
        },
        [&] { dialogs.form.Options1Click(); });
    EXPECT_FALSE(shownChecked);
    // OK applies the re-checked box, turning smooth scaling on in the window's view.
    EXPECT_TRUE(window.View().SmoothScaling());
}

} // namespace
} // namespace corvex::shell::test
