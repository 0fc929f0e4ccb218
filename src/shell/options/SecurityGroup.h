#pragma once

#include <QGroupBox>

class QLabel;
class QLineEdit;
class QPushButton;

namespace corvex::shell {

class TRadioGroup;

// The options dialog's "Security" box: whether to insist on, prefer or avoid an encrypted
// log-on, a file of certificate authorities trusted besides the system's (typed, or chosen
// with "Browse..."), and the security types the viewer offers under the chosen encryption, most
// preferred first.
class SecurityGroup final : public QGroupBox {
public:
    // The encryption items, in the order of the radio group.
    enum EncryptionItem { Always, Prefer, Never };

    explicit SecurityGroup(QWidget* parent);

    TRadioGroup* Encryption() const { return encryption_; }
    QLineEdit* CaFile() const { return caFile_; }
    QPushButton* Browse() const { return browse_; }
    QLabel* SecurityTypes() const { return securityTypes_; }

private:
    void BrowseForCaFile();
    void ShowSecurityTypes();

    TRadioGroup* encryption_;
    QLineEdit* caFile_;
    QPushButton* browse_;
    QLabel* securityTypes_;
};

} // namespace corvex::shell
