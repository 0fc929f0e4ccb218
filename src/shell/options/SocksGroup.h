#pragma once

#include <QGroupBox>

class QComboBox;
class QLineEdit;
class QSpinBox;

namespace corvex::shell {

// The options dialog's "Connect through SOCKS proxy" box: checked, the next connection goes
// through the proxy described in it. SOCKS 4 and 4A know no password, so the password field
// is enabled for SOCKS 5 only. The password stays in the field, in memory.
class SocksGroup final : public QGroupBox {
public:
    // The version items, in the order of the combo box.
    enum VersionItem { Socks5, Socks4A, Socks4 };
    static constexpr int DefaultPort = 1080;

    explicit SocksGroup(QWidget* parent);

    QComboBox* Version() const { return version_; }
    QLineEdit* Host() const { return host_; }
    QSpinBox* Port() const { return port_; }
    QLineEdit* User() const { return user_; }
    QLineEdit* Password() const { return password_; }

private:
    void EnablePassword();

    QComboBox* version_;
    QLineEdit* host_;
    QSpinBox* port_;
    QLineEdit* user_;
    QLineEdit* password_;
};

} // namespace corvex::shell
