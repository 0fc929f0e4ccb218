#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace corvex::shell {

class SecurityGroup;
class SocksGroup;
class TRadioGroup;

// The one options dialog of the program: encoding, colour depth, view-only, full screen,
// stretch, local cursor, shared session, bell, clipboard transfer, the SOCKS proxy and the
// log-on's security. It is hidden between uses and keeps whatever was last shown or edited
// in it.
class TOption_F final : public QDialog {
public:
    explicit TOption_F(QWidget* parent = nullptr);

    QGroupBox* GroupBox1() const { return groupBox1_; }
    // "Hextile", "CoRRE", "RRE", "Copyrect", "RAW", "ZRLE", "Tight", "Auto" (selected to
    // begin with)
    TRadioGroup* rgEncoding() const { return rgEncoding_; }
    QCheckBox* chkBitColor() const { return chkBitColor_; }
    // "JPEG Quality": AutoQualityValue ("Auto", the start) or 0 to 9; for Tight and Auto.
    static constexpr int AutoQualityValue = -1;
    QSpinBox* seQuality() const { return seQuality_; }
    // "Lossless (No JPEG)": no JPEG whatever the quality says; unchecked to begin with.
    QCheckBox* chkLossless() const { return chkLossless_; }
    QGroupBox* GroupBox2() const { return groupBox2_; }
    QCheckBox* chkViewOnly() const { return chkViewOnly_; }
    QCheckBox* chkFullScreen() const { return chkFullScreen_; }
    QCheckBox* chkStretch() const { return chkStretch_; }
    // Checked to begin with: a stretched picture smaller than the desktop is drawn filtered.
    QCheckBox* chkSmooth() const { return chkSmooth_; }
    // Checked to begin with: the server's pointer is drawn here.
    QCheckBox* chkLocalCursor() const { return chkLocalCursor_; }
    QCheckBox* chkResizeRemote() const { return chkResizeRemote_; }
    QGroupBox* GroupBox3() const { return groupBox3_; }
    // Checked to begin with: a connection leaves the desktop's other viewers connected.
    QCheckBox* chkShared() const { return chkShared_; }
    QCheckBox* chkBell() const { return chkBell_; }
    QCheckBox* chkClipboard() const { return chkClipboard_; }
    // A session that ends without the user asking is brought back by itself.
    QCheckBox* chkReconnect() const { return chkReconnect_; }
    // "Connect through SOCKS proxy", checkable; unchecked by default.
    QGroupBox* GroupBoxSocks() const;
    // "SOCKS 5", "SOCKS 4A", "SOCKS 4"
    QComboBox* cbSocksVersion() const;
    QLineEdit* edSocksHost() const;
    QSpinBox* seSocksPort() const; // 1 to 65535, 1080 by default
    QLineEdit* edSocksUser() const;
    QLineEdit* edSocksPassword() const; // enabled for SOCKS 5 only
    // "Security"
    QGroupBox* GroupBoxSecurity() const;
    // "Always ...", "Prefer ..." (selected to begin with), "Never ..."
    TRadioGroup* rgEncryption() const;
    // Certificate authorities trusted besides the system's; empty by default.
    QLineEdit* edX509CaFile() const;
    QPushButton* btnX509CaBrowse() const; // "Browse..."
    // The security types offered, most preferred first; read only.
    QLabel* lblSecurityTypes() const;
    QPushButton* BitBtn1() const { return bitBtn1_; } // OK
    QPushButton* BitBtn2() const { return bitBtn2_; } // Cancel

private:
    QGroupBox* groupBox1_;
    TRadioGroup* rgEncoding_;
    QCheckBox* chkBitColor_;
    QSpinBox* seQuality_;
    QCheckBox* chkLossless_;
    QGroupBox* groupBox2_;
    QCheckBox* chkViewOnly_;
    QCheckBox* chkFullScreen_;
    QCheckBox* chkStretch_;
    QCheckBox* chkSmooth_;
    QCheckBox* chkLocalCursor_;
    QCheckBox* chkResizeRemote_;
    QGroupBox* groupBox3_;
    QCheckBox* chkShared_;
    QCheckBox* chkBell_;
    QCheckBox* chkClipboard_;
    QCheckBox* chkReconnect_;
    SocksGroup* groupBoxSocks_;
    SecurityGroup* groupBoxSecurity_;
    QPushButton* bitBtn1_;
    QPushButton* bitBtn2_;
};

} // namespace corvex::shell
