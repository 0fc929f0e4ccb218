#pragma once

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QPushButton;

namespace corvex::shell {

class TRadioGroup;

// The one options dialog of the program: encoding, colour depth, view-only, full screen,
// stretch, shared session, bell and clipboard transfer. It is hidden between uses and keeps
// whatever was last shown or edited in it.
class TOption_F final : public QDialog {
public:
    explicit TOption_F(QWidget* parent = nullptr);

    QGroupBox* GroupBox1;
    TRadioGroup* rgEncoding; // "Hextile", "CoRRE", "RRE", "Copyrect", "RAW"
    QCheckBox* chkBitColor;
    QGroupBox* GroupBox2;
    QCheckBox* chkViewOnly;
    QCheckBox* chkFullScreen;
    QCheckBox* chkStretch;
    QGroupBox* GroupBox3;
    QCheckBox* chkShared;
    QCheckBox* chkBell;
    QCheckBox* chkClipboard;
    QPushButton* BitBtn1; // OK
    QPushButton* BitBtn2; // Cancel
};

} // namespace corvex::shell
