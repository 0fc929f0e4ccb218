#include "shell/options/SecurityGroup.h"

#include "shell/common/RadioGroup.h"
#include "shell/common/SecurityText.h"
#include "shell/options/OptionMapping.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace corvex::shell {
namespace {

// The least width of the file field; the font may need more.
constexpr int FieldWidth = 160;

} // namespace

SecurityGroup::SecurityGroup(QWidget* parent) : QGroupBox(QStringLiteral("Security"), parent) {
    encryption_ = new TRadioGroup(QStringLiteral("Encryption"),
                                  {QStringLiteral("Always (refuse unencrypted servers)"),
                                   QStringLiteral("Prefer (when the server offers it)"),
                                   QStringLiteral("Never (unencrypted log-on only)")},
                                  this);
    encryption_->SetItemIndex(Prefer);
    caFile_ = new QLineEdit(this);
    caFile_->setMinimumWidth(FieldWidth);
    caFile_->setPlaceholderText(QStringLiteral("the system's only"));
    browse_ = new QPushButton(QStringLiteral("Browse..."), this);
    securityTypes_ = new QLabel(this);
    ShowSecurityTypes();
    securityTypes_->setToolTip(
        QStringLiteral("Of the types the server offers, the first in this list is used"));

    // The encryption choice across the box; below it the CA file with its button, then the
    // security types, each after its caption.
    auto* rows = new QGridLayout(this);
    rows->addWidget(encryption_, 0, 0, 1, 3);
    rows->addWidget(new QLabel(QStringLiteral("CA file:"), this), 1, 0);
    rows->addWidget(caFile_, 1, 1);
    rows->addWidget(browse_, 1, 2);
    rows->addWidget(new QLabel(QStringLiteral("Security types:"), this), 2, 0);
    rows->addWidget(securityTypes_, 2, 1, 1, 2);
    rows->setColumnStretch(1, 1);
    rows->setRowStretch(3, 1);

    connect(browse_, &QPushButton::clicked, this, [this] { BrowseForCaFile(); });
    for (int i = 0; i < encryption_->Count(); ++i) {
        connect(encryption_->Item(i), &QRadioButton::toggled, this, [this](bool checked) {
            if (checked) {
                ShowSecurityTypes();
            }
        });
    }
}

// The types offered follow the encryption chosen: "Always" offers VeNCrypt alone.
void SecurityGroup::ShowSecurityTypes() {
    const int item = encryption_->ItemIndex();
    if (item >= 0 && item < static_cast<int>(EncryptionItems.size())) {
        securityTypes_->setText(SecurityTypeOrder(EncryptionItems[static_cast<std::size_t>(item)]));
    }
}

// Opens where the file named now lies; a file chosen replaces the name.
void SecurityGroup::BrowseForCaFile() {
    QFileDialog chooser(this, QStringLiteral("CA file"),
                        QFileInfo(caFile_->text().trimmed()).absolutePath(),
                        QStringLiteral("Certificates (*.pem *.crt *.cer);;All files (*)"));
    chooser.setFileMode(QFileDialog::ExistingFile);
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    if (chooser.exec() == QDialog::Accepted && !chooser.selectedFiles().isEmpty()) {
        caFile_->setText(chooser.selectedFiles().constFirst());
    }
}

} // namespace corvex::shell
