/*
 * Tests of the options dialog's security group: where it sits beside the SOCKS box, the encryption
 * radio group and its default, and the read-only list of security types that follows the
 * encryption chosen. ApplyOptionsFrom copies the encryption choice and CA file from the dialog
 * into a viewer control, and LoadOptionsInto copies them back; one test round-trips every choice
 * through both. The Browse test answers the modal file chooser from a polling timer, because the
 * click does not return until the chooser closes.
 */
#include "qt/ShellTestSupport.h"
#include "shell/common/RadioGroup.h"
#include "shell/options/OptionMapping.h"
#include "viewer/HeadlessHost.h"

#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace corvex::shell::test {
namespace {

// Beside the SOCKS box, below the other groups: the encryption choice (Prefer to begin
// with), an empty CA file with its button, and the security types as text that cannot be
// edited.
TEST(SecurityOptionsTest, TheBoxBesideTheProxyPrefersEncryption) {
    TOption_F dialog;
    dialog.show();
    // Geometry is only laid out once the window is exposed, so every position comparison below
    // depends on this wait.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, WaitMilliseconds));
    QGroupBox& security = *dialog.GroupBoxSecurity();
    EXPECT_EQ(security.title(), "Security");
    EXPECT_EQ(security.parentWidget(), &dialog);
    const QRect socks = dialog.GroupBoxSocks()->geometry();
    // The SOCKS box ends left of the security box, and their top edges line up exactly.
    EXPECT_LT(socks.right(), security.geometry().left());
    EXPECT_EQ(socks.top(), security.geometry().top());
    EXPECT_GT(security.geometry().top(), dialog.GroupBox3()->geometry().bottom());
    EXPECT_LT(security.geometry().bottom(), dialog.BitBtn1()->geometry().top());

    TRadioGroup& encryption = *dialog.rgEncryption();
    EXPECT_EQ(encryption.title(), "Encryption");
    ASSERT_EQ(encryption.Count(), 3);
    const char* items[] = {"Always (refuse unencrypted servers)",
                           "Prefer (when the server offers it)", "Never (unencrypted log-on only)"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(encryption.Item(i)->text(), items[i]);
    }
    // Item 1 is "Prefer", the starting choice.
    EXPECT_EQ(encryption.ItemIndex(), 1);
    EXPECT_TRUE(dialog.edX509CaFile()->text().isEmpty());
    EXPECT_EQ(dialog.btnX509CaBrowse()->text(), "Browse...");
    for (QWidget* widget :
         std::initializer_list<QWidget*>{&encryption, dialog.edX509CaFile(),
                                         dialog.btnX509CaBrowse(), dialog.lblSecurityTypes()}) {
        EXPECT_TRUE(security.isAncestorOf(widget));
        EXPECT_TRUE(widget->isVisible());
    }
    EXPECT_EQ(dialog.lblSecurityTypes()->text(), "VeNCrypt, VNC authentication, None");
    // The list follows the encryption chosen.
    encryption.Item(0)->click();
    // With "Always" chosen, only VeNCrypt stays in the list.
    EXPECT_EQ(dialog.lblSecurityTypes()->text(), "VeNCrypt");
    // Masking with TextEditable gives 0 only when the label cannot be edited.
    EXPECT_EQ(dialog.lblSecurityTypes()->textInteractionFlags() & Qt::TextEditable, 0);
}

TEST(SecurityOptionsTest, EncryptionAndCaFileMapBothWays) {
    // The order matches the radio items, so item i maps to policies[i], e.g. item 2 to Never.
    const viewer::EncryptionPolicy policies[] = {viewer::EncryptionPolicy::Always,
                                                 viewer::EncryptionPolicy::Prefer,
                                                 viewer::EncryptionPolicy::Never};
    TOption_F dialog;
    viewer::HeadlessHost host;
    viewer::TCorvexVNCViewer control(host);
    for (int item = 0; item < 3; ++item) {
        dialog.rgEncryption()->SetItemIndex(item);
        dialog.edX509CaFile()->setText(QStringLiteral("/ca/%1.pem").arg(item));
        ApplyOptionsFrom(dialog, control);
        EXPECT_EQ(control.Encryption(), policies[item]) << item;
        EXPECT_EQ(control.X509CaFile(), QStringLiteral("/ca/%1.pem").arg(item).toStdString());
        // Clearing the dialog before loading means only LoadOptionsInto can restore the index and
        // path, not values left from the apply step.
        dialog.rgEncryption()->SetItemIndex(-1);
        dialog.edX509CaFile()->clear();
        LoadOptionsInto(dialog, control);
        EXPECT_EQ(dialog.rgEncryption()->ItemIndex(), item);
        EXPECT_EQ(dialog.edX509CaFile()->text(), QStringLiteral("/ca/%1.pem").arg(item));
    }
}

// "Browse..." opens a file chooser where the file named lies; the file chosen fills the field.
TEST(SecurityOptionsTest, BrowseChoosesTheCaFile) {
    QTemporaryDir folder;
    const QString chosen = folder.filePath(QStringLiteral("office-ca.pem"));
    {
        // The file must exist for the chooser to select it, and the scope closes it before the
        // dialog opens.
        QFile file(chosen);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("-----BEGIN CERTIFICATE-----\n");
    }
    TOption_F dialog;
    // The field names a file that does not exist in the same folder; the chooser is expected to
    // open in that folder.
    dialog.edX509CaFile()->setText(folder.filePath(QStringLiteral("old.pem")));
    QString openedIn;
    QTimer poll;
    // The click blocks in the chooser's own event loop, so this timer, firing every 10 ms, finds
    // it as the active modal widget. It stops at the first hit so the chooser is answered only
    // once.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (chooser == nullptr) {
            return;
        }
        poll.stop();
        openedIn = chooser->directory().absolutePath();
        chooser->selectFile(chosen);
        static_cast<QDialog*>(chooser)->accept();
    });
    poll.start(10);
    dialog.show();
    QTest::mouseClick(dialog.btnX509CaBrowse(), Qt::LeftButton);
    // Both sides are absolute paths, so the comparison does not depend on how the temporary path
    // is spelled.
    EXPECT_EQ(openedIn, QDir(folder.path()).absolutePath());
    EXPECT_EQ(dialog.edX509CaFile()->text(), chosen);
}

} // namespace
} // namespace corvex::shell::test
