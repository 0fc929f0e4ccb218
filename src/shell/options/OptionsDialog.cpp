/*
 * Builds the options dialog's widgets with their starting values and lays them out. Callers read
 * and write the options only through the accessors, as LoadOptionsInto and ApplyOptionsFrom do.
 * The constructor fills each plain group box with check boxes, then adds the SOCKS and security
 * boxes, which build their own widgets; forwarding accessors reach those widgets. Every widget has
 * the dialog or one of its boxes as parent, so Qt deletes them with the dialog. Only the lossless
 * box changes another widget: it disables the quality spin box while checked.
 */
#include "shell/options/OptionsDialog.h"

#include "shell/common/FormStyle.h"
#include "shell/common/RadioGroup.h"
#include "shell/common/WindowTitle.h"
#include "shell/options/SecurityGroup.h"
#include "shell/options/SocksGroup.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

namespace corvex::shell {
namespace {

// The sizes of the dialog's description: every box and button is at least this large, and
// larger where its font needs more.
constexpr QSize FormatBoxSize(193, 191);
constexpr QSize EncodingSize(161, 121);
constexpr QSize ChoiceBoxSize(220, 95);
constexpr QSize ButtonSize(75, 25);

// A group box holding a column of check boxes.
QGroupBox* GroupBox(const char* caption, QWidget* parent, QSize minimum) {
    auto* box = new QGroupBox(QString::fromLatin1(caption), parent);
    box->setMinimumSize(minimum);
    // The constructor installs this layout on the box, and CheckBox and the quality row rely on
    // every box from this function having a QVBoxLayout.
    new QVBoxLayout(box);
    return box;
}

// Expects a parent that already has a layout, as GroupBox gives it; each new box is appended below
// the ones before it.
QCheckBox* CheckBox(const char* caption, QGroupBox* parent) {
    auto* box = new QCheckBox(QString::fromLatin1(caption), parent);
    parent->layout()->addWidget(box);
    return box;
}

// The icon comes from the dialog's current style, so it follows the platform's look.
QPushButton* Button(QStyle::StandardPixmap glyph, const char* caption, QDialog* parent) {
    auto* button =
        new QPushButton(parent->style()->standardIcon(glyph), QString::fromLatin1(caption), parent);
    button->setMinimumSize(ButtonSize);
    return button;
}

} // namespace

TOption_F::TOption_F(QWidget* parent) : QDialog(parent) {
    setWindowTitle(WindowTitle(QStringLiteral("Options")));
    SetFormFont(*this, "Arial", 12);

    groupBox1_ = GroupBox("Format and Encoding", this, FormatBoxSize);
    rgEncoding_ =
        new TRadioGroup(QStringLiteral("Encoding"),
                        {QStringLiteral("Hextile"), QStringLiteral("CoRRE"), QStringLiteral("RRE"),
                         QStringLiteral("Copyrect"), QStringLiteral("RAW"), QStringLiteral("ZRLE"),
                         QStringLiteral("Tight"), QStringLiteral("Auto")},
                        groupBox1_);
    rgEncoding_->setMinimumSize(EncodingSize);
    // Count() - 1 selects the last item, "Auto", which is index 7 of EncodingItems, so a fresh
    // dialog maps to vncAuto.
    rgEncoding_->SetItemIndex(rgEncoding_->Count() - 1);
    groupBox1_->layout()->addWidget(rgEncoding_);
    chkBitColor_ = CheckBox("Use 8-Bit Color", groupBox1_);
    auto* qualityRow = new QHBoxLayout;
    auto* qualityLabel = new QLabel(QStringLiteral("JPEG Quality:"), groupBox1_);
    seQuality_ = new QSpinBox(groupBox1_);
    // The minimum, AutoQualityValue (-1), is shown as the special text "Auto"; the values 0 to 9
    // are JPEG qualities.
    seQuality_->setRange(AutoQualityValue, 9);
    seQuality_->setSpecialValueText(QStringLiteral("Auto"));
    seQuality_->setValue(AutoQualityValue);
    qualityLabel->setBuddy(seQuality_);
    qualityRow->addWidget(qualityLabel);
    qualityRow->addWidget(seQuality_);
    // The cast holds because GroupBox installed a QVBoxLayout; this puts the quality row between
    // the 8-bit box and the lossless box.
    static_cast<QVBoxLayout*>(groupBox1_->layout())->addLayout(qualityRow);
    chkLossless_ = CheckBox("Lossless (No JPEG)", groupBox1_);
    // No JPEG leaves no quality to choose.
    connect(chkLossless_, &QCheckBox::toggled, seQuality_,
            [this](bool lossless) { seQuality_->setEnabled(!lossless); });
    // The stretch keeps the items at the top when FormatBoxSize makes the box taller than they
    // need.
    static_cast<QVBoxLayout*>(groupBox1_->layout())->addStretch();

    groupBox2_ = GroupBox("Display", this, ChoiceBoxSize);
    chkViewOnly_ = CheckBox("View Only (Inputs Ignored)", groupBox2_);
    chkFullScreen_ = CheckBox("Full-Screen Mode", groupBox2_);
    chkStretch_ = CheckBox("Stretch", groupBox2_);
    chkSmooth_ = CheckBox("Smooth", groupBox2_);
    chkSmooth_->setChecked(true);
    chkLocalCursor_ = CheckBox("Local Cursor", groupBox2_);
    chkLocalCursor_->setChecked(true);
    // The remote desktop follows the window wherever the server lets it.
    chkResizeRemote_ = CheckBox("Resize remote session to the window", groupBox2_);
    chkResizeRemote_->setChecked(true);

    groupBox3_ = GroupBox("Misc", this, ChoiceBoxSize);
    chkShared_ = CheckBox("Shared (Don't Disconnect others)", groupBox3_);
    // Other viewers of the desktop stay connected unless the user asks otherwise.
    chkShared_->setChecked(true);
    chkBell_ = CheckBox("Deiconify On Bell", groupBox3_);
    chkClipboard_ = CheckBox("Disable Clipboard Transfer", groupBox3_);
    chkReconnect_ = CheckBox("Reconnect Automatically", groupBox3_);

    // Both boxes set their own defaults: the SOCKS box starts unchecked and the encryption starts
    // at "Prefer".
    groupBoxSocks_ = new SocksGroup(this);
    groupBoxSecurity_ = new SecurityGroup(this);

    bitBtn1_ = Button(QStyle::SP_DialogOkButton, "OK", this);
    // As the default button, OK is pressed by Enter anywhere in the dialog.
    bitBtn1_->setDefault(true);
    connect(bitBtn1_, &QPushButton::clicked, this, &QDialog::accept);
    bitBtn2_ = Button(QStyle::SP_DialogCancelButton, "Cancel", this);
    connect(bitBtn2_, &QPushButton::clicked, this, &QDialog::reject);

    // The format box on the left, display and misc stacked on the right; below them the SOCKS
    // box beside the security box, and the two buttons centred below that. The frame keeps the
    // size the layout needs for the font in use.
    auto* rightColumn = new QVBoxLayout;
    rightColumn->setSpacing(1);
    rightColumn->addWidget(groupBox2_);
    rightColumn->addWidget(groupBox3_);
    auto* boxes = new QHBoxLayout;
    boxes->setSpacing(11);
    boxes->addWidget(groupBox1_);
    boxes->addLayout(rightColumn);
    auto* connectionBoxes = new QHBoxLayout;
    connectionBoxes->setSpacing(11);
    connectionBoxes->addWidget(groupBoxSocks_);
    connectionBoxes->addWidget(groupBoxSecurity_);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(5);
    buttons->addStretch();
    buttons->addWidget(bitBtn1_);
    buttons->addWidget(bitBtn2_);
    buttons->addStretch();
    auto* form = new QVBoxLayout(this);
    form->setSizeConstraint(QLayout::SetFixedSize);
    form->setContentsMargins(10, 8, 11, 10);
    form->setSpacing(17);
    form->addLayout(boxes);
    form->addLayout(connectionBoxes);
    form->addLayout(buttons);
}

// Each accessor from here on forwards to the SOCKS or security box, so callers reach those widgets
// through the dialog without knowing which class built them.
QGroupBox* TOption_F::GroupBoxSocks() const {
    return groupBoxSocks_;
}

QComboBox* TOption_F::cbSocksVersion() const {
    return groupBoxSocks_->Version();
}

QLineEdit* TOption_F::edSocksHost() const {
    return groupBoxSocks_->Host();
}

QSpinBox* TOption_F::seSocksPort() const {
    return groupBoxSocks_->Port();
}

QLineEdit* TOption_F::edSocksUser() const {
    return groupBoxSocks_->User();
}

QLineEdit* TOption_F::edSocksPassword() const {
    return groupBoxSocks_->Password();
}

QGroupBox* TOption_F::GroupBoxSecurity() const {
    return groupBoxSecurity_;
}

// Its item index matches EncryptionItems, which LoadOptionsInto and ApplyOptionsFrom use to
// translate it.
TRadioGroup* TOption_F::rgEncryption() const {
    return groupBoxSecurity_->Encryption();
}

QLineEdit* TOption_F::edX509CaFile() const {
    return groupBoxSecurity_->CaFile();
}

QPushButton* TOption_F::btnX509CaBrowse() const {
    return groupBoxSecurity_->Browse();
}

// The security box sets this text whenever an encryption item becomes checked.
QLabel* TOption_F::lblSecurityTypes() const {
    return groupBoxSecurity_->SecurityTypes();
}

} // namespace corvex::shell
