/*
 * Builds the fixed-size options dialog out of absolute pixel coordinates, with no layout. Three
 * group boxes hold an encoding radio group (first item checked) and the check boxes. OK and Cancel
 * end the dialog through accept and reject. The two local helpers create each child inside its
 * parent at a fixed position, so the numbers here decide the whole look.
 */
#include "shell/OptionsDialog.h"

#include "shell/FormStyle.h"
#include "shell/RadioGroup.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QStyle>

namespace corvex::shell {
namespace {

// Every check box is 17 pixels high, and the caller chooses only its position and width. The
// caption is read as Latin-1. The parent group box owns the box.
QCheckBox* CheckBox(const char* caption, QGroupBox* parent, int left, int top, int width) {
    auto* box = new QCheckBox(QString::fromLatin1(caption), parent);
    box->setGeometry(left, top, width, 17);
    return box;
}

QGroupBox* GroupBox(const char* caption, QWidget* parent, const QRect& bounds) {
    auto* box = new QGroupBox(QString::fromLatin1(caption), parent);
    box->setGeometry(bounds);
    return box;
}

} // namespace

TOption_F::TOption_F(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Options"));
    SetFormFont(*this, "Arial", 12);
    // The size is fixed and must enclose the absolutely placed children: the button row ends at
    // 216 + 25 = 241, ten pixels above the bottom edge at 251.
    setFixedSize(445, 251);

    GroupBox1 = GroupBox("Format and Encoding", this, {10, 8, 193, 191});
    rgEncoding =
        new TRadioGroup(QStringLiteral("Encoding"),
                        {QStringLiteral("Hextile"), QStringLiteral("CoRRE"), QStringLiteral("RRE"),
                         QStringLiteral("Copyrect"), QStringLiteral("RAW")},
                        GroupBox1);
    rgEncoding->setGeometry(15, 18, 161, 121);
    // Hextile, item 0, starts checked. The check boxes keep Qt's default of unchecked.
    rgEncoding->SetItemIndex(0);
    chkBitColor = CheckBox("Use 8-Bit Color", GroupBox1, 16, 154, 129);

    GroupBox2 = GroupBox("Display", this, {214, 9, 219, 95});
    chkViewOnly = CheckBox("View Only(Inputs Ignored)", GroupBox2, 13, 20, 193);
    chkFullScreen = CheckBox("Full-Screen Mode", GroupBox2, 13, 43, 193);
    chkStretch = CheckBox("Stretch", GroupBox2, 13, 67, 193);

    GroupBox3 = GroupBox("Misc", this, {214, 105, 220, 95});
    chkShared = CheckBox("Shared(Don't Disconnect others)", GroupBox3, 13, 20, 203);
    chkBell = CheckBox("Deiconify On Bell", GroupBox3, 13, 43, 203);
    chkClipboard = CheckBox("Disable Clipboard Transfer", GroupBox3, 13, 67, 203);

    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton),
                              QStringLiteral("OK"), this);
    BitBtn1->setGeometry(145, 216, 75, 25);
    // As the default button, OK answers the Enter key, so Enter accepts the dialog.
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    BitBtn2 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                              QStringLiteral("Cancel"), this);
    BitBtn2->setGeometry(225, 216, 75, 25);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

} // namespace corvex::shell
