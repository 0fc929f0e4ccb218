#pragma once

#include "shell/common/RadioGroup.h"
#include "shell/options/OptionsDialog.h"
#include "viewer/CorvexVNCViewer.h"

#include <QCheckBox>
#include <array>

namespace corvex::shell {

// The encodings in the order of the dialog's "Encoding" items.
inline constexpr std::array<viewer::TVNCCodec, 7> EncodingItems{
    viewer::vncHextile, viewer::vncCoRRE, viewer::vncRRE,  viewer::vncCopyRect,
    viewer::vncRAW,     viewer::vncZRLE,  viewer::vncTight};

// Shows a control's options in the dialog. "Full-Screen Mode" and "Shared" are set by the
// caller; Control is TCorvexVNCViewer (or a stand-in with the same properties).
template <class Control> void LoadOptionsInto(TOption_F& dialog, const Control& control) {
    for (std::size_t i = 0; i < EncodingItems.size(); ++i) {
        if (EncodingItems[i] == control.Codec()) {
            dialog.rgEncoding()->SetItemIndex(static_cast<int>(i));
        }
    }
    dialog.chkBitColor()->setChecked(control.PixelFormat() == viewer::VNC8Bit);
    dialog.chkViewOnly()->setChecked(!control.TransferKeys());
    dialog.chkClipboard()->setChecked(!control.TransferLocalClipboard());
    dialog.chkShared()->setChecked(control.ShareDesktop());
    dialog.chkStretch()->setChecked(control.Stretch());
    dialog.chkLocalCursor()->setChecked(control.LocalCursor());
    dialog.chkBell()->setChecked(control.EnableBell());
}

// Applies the dialog's options to a control, in this order: Codec, PixelFormat,
// TransferKeys, TransferMouse, TransferLocalClipboard, TransferServerClipBoard,
// ShareDesktop, Stretch, EnableBell, LocalCursor. The setters run even for unchanged values,
// so a running session is sent its encoding and pixel format again (LocalCursor announces
// only a change).
template <class Control> void ApplyOptionsFrom(const TOption_F& dialog, Control& control) {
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
}

} // namespace corvex::shell
