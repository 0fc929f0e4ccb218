#include "shell/options/SocksGroup.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

namespace corvex::shell {
namespace {

// The least width of the text fields; the font may need more.
constexpr int FieldWidth = 160;

QLineEdit* Field(QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setMinimumWidth(FieldWidth);
    return field;
}

} // namespace

SocksGroup::SocksGroup(QWidget* parent)
    : QGroupBox(QStringLiteral("Connect through SOCKS proxy"), parent) {
    setCheckable(true);
    setChecked(false);

    version_ = new QComboBox(this);
    version_->addItems(
        {QStringLiteral("SOCKS 5"), QStringLiteral("SOCKS 4A"), QStringLiteral("SOCKS 4")});
    host_ = Field(this);
    port_ = new QSpinBox(this);
    port_->setRange(1, 65535);
    port_->setValue(DefaultPort);
    user_ = Field(this);
    password_ = Field(this);
    password_->setEchoMode(QLineEdit::Password);

    auto* rows = new QFormLayout(this);
    rows->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    rows->addRow(QStringLiteral("Version:"), version_);
    rows->addRow(QStringLiteral("Host:"), host_);
    rows->addRow(QStringLiteral("Port:"), port_);
    rows->addRow(QStringLiteral("User:"), user_);
    rows->addRow(QStringLiteral("Password:"), password_);

    // The box enables and disables its fields as it is checked; the password field follows
    // the version as well.
    connect(this, &QGroupBox::toggled, this, [this] { EnablePassword(); });
    connect(version_, &QComboBox::currentIndexChanged, this, [this] { EnablePassword(); });
    EnablePassword();
}

void SocksGroup::EnablePassword() {
    password_->setEnabled(isChecked() && version_->currentIndex() == Socks5);
}

} // namespace corvex::shell
