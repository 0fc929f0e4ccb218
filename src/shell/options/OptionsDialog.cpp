#include "shell/options/OptionsDialog.h"

#include "shell/common/FormStyle.h"
#include "shell/common/RadioGroup.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QStyle>

namespace corvex::shell {
namespace {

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
    setFixedSize(445, 251);

    groupBox1_ = GroupBox("Format and Encoding", this, {10, 8, 193, 191});
    rgEncoding_ =
        new TRadioGroup(QStringLiteral("Encoding"),
                        {QStringLiteral("Hextile"), QStringLiteral("CoRRE"), QStringLiteral("RRE"),
                         QStringLiteral("Copyrect"), QStringLiteral("RAW")},
                        groupBox1_);
    rgEncoding_->setGeometry(15, 18, 161, 121);
    rgEncoding_->SetItemIndex(0);
    chkBitColor_ = CheckBox("Use 8-Bit Color", groupBox1_, 16, 154, 129);

    groupBox2_ = GroupBox("Display", this, {214, 9, 219, 95});
    chkViewOnly_ = CheckBox("View Only(Inputs Ignored)", groupBox2_, 13, 20, 193);
    chkFullScreen_ = CheckBox("Full-Screen Mode", groupBox2_, 13, 43, 193);
    chkStretch_ = CheckBox("Stretch", groupBox2_, 13, 67, 193);

    groupBox3_ = GroupBox("Misc", this, {214, 105, 220, 95});
    chkShared_ = CheckBox("Shared(Don't Disconnect others)", groupBox3_, 13, 20, 203);
    chkBell_ = CheckBox("Deiconify On Bell", groupBox3_, 13, 43, 203);
    chkClipboard_ = CheckBox("Disable Clipboard Transfer", groupBox3_, 13, 67, 203);

    bitBtn1_ = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton),
                               QStringLiteral("OK"), this);
    bitBtn1_->setGeometry(145, 216, 75, 25);
    bitBtn1_->setDefault(true);
    connect(bitBtn1_, &QPushButton::clicked, this, &QDialog::accept);
    bitBtn2_ = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                               QStringLiteral("Cancel"), this);
    bitBtn2_->setGeometry(225, 216, 75, 25);
    connect(bitBtn2_, &QPushButton::clicked, this, &QDialog::reject);
}

} // namespace corvex::shell
