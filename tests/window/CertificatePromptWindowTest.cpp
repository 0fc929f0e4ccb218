/*
 * Opens a CertificatePrompt over the shown connection form, for a certificate with every problem
 * flag set and long subject and issuer names. It runs twice, once with an empty fourth argument
 * and once with a full fingerprint. Under the window manager, each label and button must be at
 * least its size hint and lie inside the prompt. The framed prompt must lie in the screen's
 * available area, and the prompt must be at least as wide as its title needs.
 */
#include "WindowTestSupport.h"
#include "shell/common/CertificatePrompt.h"
#include "shell/common/FormStyle.h"

#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <gtest/gtest.h>

namespace corvex::shell::test {
namespace {

// A certificate with every flaw and long names, as a server of a large organisation shows.
net::TlsPeerCertificate FlawedCertificate() {
    // All six problem flags are ORed together, so any line the prompt shows for a problem is
    // present at once.
    return {.subject = "CN=desktop.example.org,OU=Remote Desktops,O=Example Organisation,C=GB",
            .issuer = "CN=Example Organisation Issuing Authority 2,O=Example Organisation,C=GB",
            .notBefore = "2026-12-01 00:00:00 UTC",
            .notAfter = "2027-12-01 00:00:00 UTC",
            .sha256Fingerprint = "0F:1E:2D:3C:4B:5A:69:78:87:96:A5:B4:C3:D2:E1:F0:0F:1E:2D:3C:"
                                 "4B:5A:69:78:87:96:A5:B4:C3:D2:E1:F0",
            .problems = net::certUnknownIssuer | net::certNameMismatch | net::certExpired |
                        net::certNotYetValid | net::certRevoked | net::certInvalid};
}

class CertificatePromptWindowTest : public ::testing::TestWithParam<const char*> {};

// Framed by the window manager over the connection dialog: every line and button whole and
// inside the prompt, the prompt on the screen and its title whole in the title bar.
TEST_P(CertificatePromptWindowTest, EveryLineIsReadWhole) {
    Dialogs dialogs;
    dialogs.form.show();
    ASSERT_TRUE(Settled(dialogs.form));
    // The form is shown and settled first, since the prompt takes it as parent and is framed over
    // it.
    CertificatePrompt prompt(&dialogs.form, {QStringLiteral("desktop.example.org"), 5901,
                                             FlawedCertificate(), QString::fromLatin1(GetParam())});
    prompt.show();
    ASSERT_TRUE(Settled(prompt));

    const QRect inside = prompt.rect();
    const auto labels = prompt.findChildren<QLabel*>();
    // Requiring at least nine labels keeps an empty or cut-down prompt from passing the loop below
    // with nothing to check.
    ASSERT_GE(labels.size(), 9);
    for (const QLabel* label : labels) {
        SCOPED_TRACE(label->text().toStdString());
        EXPECT_GE(label->width(), label->sizeHint().width());
        EXPECT_GE(label->height(), label->sizeHint().height());
        // Each child's origin is mapped into prompt coordinates, because its own geometry is
        // relative to its direct parent, which may be a nested container.
        EXPECT_TRUE(inside.contains(QRect(label->mapTo(&prompt, QPoint(0, 0)), label->size())));
    }
    for (const QPushButton* button : prompt.findChildren<QPushButton*>()) {
        SCOPED_TRACE(button->text().toStdString());
        EXPECT_GE(button->width(), button->sizeHint().width());
        EXPECT_TRUE(inside.contains(QRect(button->mapTo(&prompt, QPoint(0, 0)), button->size())));
    }
    // frameGeometry includes the window manager's border, so the title bar must also lie in the
    // available area, which excludes panels.
    EXPECT_TRUE(prompt.screen()->availableGeometry().contains(prompt.frameGeometry()));
    EXPECT_GE(prompt.width(), TitleBarWidth(prompt));
}

INSTANTIATE_TEST_SUITE_P(Prompts, CertificatePromptWindowTest,
                         ::testing::Values("", "00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF:"
                                               "00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF"),
                         [](const auto& info) {
                             // An empty parameter's first character is the terminating zero, so
                             // that row is named Unknown; the fingerprint row is named Changed.
                             return std::string(*info.param == '\0' ? "Unknown" : "Changed");
                         });

} // namespace
} // namespace corvex::shell::test
