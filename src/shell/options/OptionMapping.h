#pragma once

#include "shell/common/RadioGroup.h"
#include "shell/options/OptionsDialog.h"
#include "viewer/CorvexVNCViewer.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSpinBox>
#include <array>
#include <optional>

namespace corvex::shell {

// The encodings in the order of the dialog's "Encoding" items.
inline constexpr std::array<viewer::TVNCCodec, 8> EncodingItems{
    viewer::vncHextile, viewer::vncCoRRE, viewer::vncRRE,   viewer::vncCopyRect,
    viewer::vncRAW,     viewer::vncZRLE,  viewer::vncTight, viewer::vncAuto};

// The encryption policies in the order of the dialog's "Encryption" items.
inline constexpr std::array<viewer::EncryptionPolicy, 3> EncryptionItems{
    viewer::EncryptionPolicy::Always, viewer::EncryptionPolicy::Prefer,
    viewer::EncryptionPolicy::Never};

// The item of a value in a list of items; -1 for a value not in it.
template <class Value, std::size_t Count>
int ItemOf(const std::array<Value, Count>& items, Value value) {
    for (std::size_t i = 0; i < Count; ++i) {
        if (items[i] == value) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Shows a control's options in the dialog. "Full-Screen Mode" and "Shared" are set by the
// caller; Control is TCorvexVNCViewer (or a stand-in with the same properties).
template <class Control> void LoadOptionsInto(TOption_F& dialog, const Control& control) {
    if (const int item = ItemOf(EncodingItems, control.Codec()); item >= 0) {
        dialog.rgEncoding()->SetItemIndex(item);
    }
    dialog.chkBitColor()->setChecked(control.PixelFormat() == viewer::VNC8Bit);
    dialog.chkLossless()->setChecked(!control.AutoQuality() && !control.JpegQuality());
    dialog.seQuality()->setValue(control.AutoQuality()
                                     ? TOption_F::AutoQualityValue
                                     : control.JpegQuality().value_or(TOption_F::AutoQualityValue));
    dialog.chkViewOnly()->setChecked(!control.TransferKeys());
    dialog.chkClipboard()->setChecked(!control.TransferLocalClipboard());
    dialog.chkShared()->setChecked(control.ShareDesktop());
    dialog.chkStretch()->setChecked(control.Stretch());
    dialog.chkLocalCursor()->setChecked(control.LocalCursor());
    dialog.chkResizeRemote()->setChecked(control.ResizeRemote());
    dialog.chkBell()->setChecked(control.EnableBell());
    dialog.rgEncryption()->SetItemIndex(ItemOf(EncryptionItems, control.Encryption()));
    dialog.edX509CaFile()->setText(QString::fromStdString(control.X509CaFile()));
}

// Applies the dialog's options to a control, in this order: AutoQuality and JpegQuality
// (before the encodings that announce them), Codec, PixelFormat,
// TransferKeys, TransferMouse, TransferLocalClipboard, TransferServerClipBoard,
// ShareDesktop, Stretch, EnableBell, LocalCursor, ResizeRemote, Encryption, X509CaFile. The
// setters run even for unchanged values, so a running session is sent its encoding and pixel
// format again (LocalCursor and ResizeRemote announce only a change); the last two take effect
// at the next log-on.
template <class Control> void ApplyOptionsFrom(const TOption_F& dialog, Control& control) {
    const int quality = dialog.seQuality()->value();
    const bool lossless = dialog.chkLossless()->isChecked();
    control.SetAutoQuality(!lossless && quality == TOption_F::AutoQualityValue);
    control.SetJpegQuality(lossless || quality == TOption_F::AutoQualityValue
                               ? std::nullopt
                               : std::optional<int>(quality));
    const int item = dialog.rgEncoding()->ItemIndex();
    if (item >= 0 && item < static_cast<int>(EncodingItems.size())) {
        control.SetCodec(EncodingItems[static_cast<std::size_t>(item)]);
    }
    control.SetPixelFormat(dialog.chkBitColor()->isChecked() ? viewer::VNC8Bit : viewer::VNCAuto);
    const bool viewOnly = dialog.chkViewOnly()->isChecked();
    control.SetTransferKeys(!viewOnly);
    control.SetTransferMouse(!viewOnly);
    const bool noClipboard = dialog.chkClipboard()->isChecked();
    control.SetTransferLocalClipboard(!noClipboard);
    control.SetTransferServerClipBoard(!noClipboard);
    control.SetShareDesktop(dialog.chkShared()->isChecked());
    control.SetStretch(dialog.chkStretch()->isChecked());
    control.SetEnableBell(dialog.chkBell()->isChecked());
    control.SetLocalCursor(dialog.chkLocalCursor()->isChecked());
    control.SetResizeRemote(dialog.chkResizeRemote()->isChecked());
    const int encryption = dialog.rgEncryption()->ItemIndex();
    if (encryption >= 0 && encryption < static_cast<int>(EncryptionItems.size())) {
        control.SetEncryption(EncryptionItems[static_cast<std::size_t>(encryption)]);
    }
    control.SetX509CaFile(dialog.edX509CaFile()->text().trimmed().toStdString());
}

} // namespace corvex::shell
