/*
 * Tests of the options dialog's SOCKS group: its place below the other groups, its defaults, and
 * the caption and order of each field. Also tested are which fields are enabled as the box is
 * checked and the version changes. ApplySocksFrom turns the dialog's state into proxy properties
 * on a TCustomSocksUSocket, checked here by a table of cases. Each case sets every widget, fills
 * the socket with stale values and applies, so the expected values show what is overwritten and
 * what is cleared.
 */
#include "net/socks/SocksUSocket.h"
#include "qt/ShellTestSupport.h"
#include "shell/options/SocksMapping.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>
#include <gtest/gtest.h>
#include <string>

namespace corvex::shell::test {
namespace {

TEST(SocksOptionsTest, TheBoxSitsBelowTheOtherGroupsAndStartsUnchecked) {
    TOption_F dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, WaitMilliseconds));
    QGroupBox& box = *dialog.GroupBoxSocks();
    EXPECT_EQ(box.parentWidget(), &dialog);
    EXPECT_EQ(box.title(), "Connect through SOCKS proxy");
    EXPECT_TRUE(box.isCheckable());
    EXPECT_FALSE(box.isChecked());
    // The box must start below whichever of the two groups reaches lower.
    EXPECT_GT(box.geometry().top(), std::max(dialog.GroupBox1()->geometry().bottom(),
                                             dialog.GroupBox3()->geometry().bottom()));
    EXPECT_LT(box.geometry().bottom(), dialog.BitBtn1()->geometry().top());
    EXPECT_LE(box.geometry().left(), dialog.GroupBox1()->geometry().left());
    // The security box beside it reaches as far as the groups above.
    EXPECT_LT(box.geometry().right(), dialog.GroupBoxSecurity()->geometry().left());
    EXPECT_GE(dialog.GroupBoxSecurity()->geometry().right(),
              dialog.GroupBox3()->geometry().right());

    QComboBox& version = *dialog.cbSocksVersion();
    ASSERT_EQ(version.count(), 3);
    EXPECT_EQ(version.itemText(0), "SOCKS 5");
    EXPECT_EQ(version.itemText(1), "SOCKS 4A");
    EXPECT_EQ(version.itemText(2), "SOCKS 4");
    EXPECT_EQ(version.currentIndex(), 0);
    // The port accepts the whole non-zero 16-bit range and starts at 1080.
    EXPECT_EQ(dialog.seSocksPort()->minimum(), 1);
    EXPECT_EQ(dialog.seSocksPort()->maximum(), 65535);
    EXPECT_EQ(dialog.seSocksPort()->value(), 1080);
    EXPECT_EQ(dialog.edSocksPassword()->echoMode(), QLineEdit::Password);

    // Each field has its caption on its left, in the order version, host, port, user,
    // password top to bottom.
    const struct {
        QWidget* field;
        const char* caption;
    } rows[] = {{&version, "Version:"},
                {dialog.edSocksHost(), "Host:"},
                {dialog.seSocksPort(), "Port:"},
                {dialog.edSocksUser(), "User:"},
                {dialog.edSocksPassword(), "Password:"}};
    for (const auto& [field, caption] : rows) {
        EXPECT_EQ(field->parentWidget(), &box) << caption;
        QLabel* label = nullptr;
        // All labels in the box are searched for an exact caption match; a missing caption fails
        // only that row through the ASSERT below.
        for (QLabel* candidate : box.findChildren<QLabel*>()) {
            if (candidate->text() == caption) {
                label = candidate;
            }
        }
        ASSERT_NE(label, nullptr) << caption;
        // The label must end left of its field and overlap a band as wide as the box at the
        // field's height, so both sit on one row.
        EXPECT_LT(label->geometry().right(), field->geometry().left()) << caption;
        EXPECT_TRUE(label->geometry().intersects(
            QRect(0, field->geometry().top(), box.width(), field->height())))
            << caption;
    }
    // Strictly increasing positions give the top-to-bottom order version, host, port, user,
    // password.
    EXPECT_LT(version.geometry().bottom(), dialog.edSocksHost()->geometry().top());
    EXPECT_LT(dialog.edSocksHost()->geometry().bottom(), dialog.seSocksPort()->geometry().top());
    EXPECT_LT(dialog.seSocksPort()->geometry().bottom(), dialog.edSocksUser()->geometry().top());
    EXPECT_LT(dialog.edSocksUser()->geometry().bottom(),
              dialog.edSocksPassword()->geometry().top());
}

// Which fields a user can edit: none while the box is unchecked, the password only for
// SOCKS 5, whatever order the box and the version are changed in.
TEST(SocksOptionsTest, FieldsAreEnabledByTheBoxAndThePasswordBySocks5Only) {
    TOption_F dialog;
    // Builds one '1' or '0' per field, in the order version, host, port, user, password; e.g.
    // "11110" means everything but the password is enabled.
    const auto editable = [&] {
        std::string shown;
        for (QWidget* field : {static_cast<QWidget*>(dialog.cbSocksVersion()),
                               static_cast<QWidget*>(dialog.edSocksHost()),
                               static_cast<QWidget*>(dialog.seSocksPort()),
                               static_cast<QWidget*>(dialog.edSocksUser()),
                               static_cast<QWidget*>(dialog.edSocksPassword())}) {
            shown += field->isEnabled() ? '1' : '0';
        }
        return shown;
    };
    EXPECT_EQ(editable(), "00000");
    dialog.GroupBoxSocks()->setChecked(true);
    EXPECT_EQ(editable(), "11111");
    dialog.cbSocksVersion()->setCurrentIndex(1);
    EXPECT_EQ(editable(), "11110");
    dialog.GroupBoxSocks()->setChecked(false);
    EXPECT_EQ(editable(), "00000");
    // Choosing SOCKS 5 while unchecked must not enable anything; the next check then enables the
    // password because the version is still SOCKS 5.
    dialog.cbSocksVersion()->setCurrentIndex(0); // while unchecked
    EXPECT_EQ(editable(), "00000");
    dialog.GroupBoxSocks()->setChecked(true);
    EXPECT_EQ(editable(), "11111");
    dialog.cbSocksVersion()->setCurrentIndex(2);
    EXPECT_EQ(editable(), "11110");
    // Unchecking and checking again with SOCKS 4 keeps the password disabled, so checking the box
    // does not simply enable every field.
    dialog.GroupBoxSocks()->setChecked(false);
    dialog.GroupBoxSocks()->setChecked(true);
    EXPECT_EQ(editable(), "11110");
}

// A state of the SOCKS box and the socket properties it gives.
struct MappingCase {
    const char* name;
    bool checked;
    // 0 is SOCKS 5, 1 is SOCKS 4A, 2 is SOCKS 4.
    int version; // item of the combo box
    const char* host;
    int port;
    const char* user;
    const char* password;
    // Expected:
    const char* server;
    // The port is expected as text, e.g. "9050" for a port of 9050.
    const char* socksPort;
    const char* level;
    const char* usercode;
    const char* socksPassword;
    net::TSocksAuthentication authentication;
};

// Test output shows only the case name, so passwords in the table never appear in failure
// messages.
void PrintTo(const MappingCase& c, std::ostream* out) {
    *out << c.name;
}

class SocksMappingTest : public ::testing::TestWithParam<MappingCase> {};

TEST_P(SocksMappingTest, SetsTheSocketsProxy) {
    const MappingCase& c = GetParam();
    TOption_F dialog;
    dialog.GroupBoxSocks()->setChecked(c.checked);
    dialog.cbSocksVersion()->setCurrentIndex(c.version);
    dialog.edSocksHost()->setText(QString::fromLatin1(c.host));
    dialog.seSocksPort()->setValue(c.port);
    dialog.edSocksUser()->setText(QString::fromLatin1(c.user));
    dialog.edSocksPassword()->setText(QString::fromLatin1(c.password));
    net::TCustomSocksUSocket socket;
    // What an earlier connection left in the socket.
    socket.SetSocksServer("stale.example");
    socket.SetSocksUsercode("stale-user");
    socket.SetSocksPassword("stale-word");
    socket.SetSocksAuthentication(net::socksAuthenticateUsercode);

    ApplySocksFrom(dialog, socket);
    EXPECT_EQ(socket.SocksServer(), c.server);
    // Port and level are checked only when a server is expected; with an empty server they are not
    // compared.
    if (*c.server != '\0') {
        EXPECT_EQ(socket.SocksPort(), c.socksPort);
        EXPECT_EQ(socket.SocksLevel(), c.level);
    }
    EXPECT_EQ(socket.SocksUsercode(), c.usercode);
    // Compared without showing it.
    EXPECT_TRUE(socket.SocksPassword() == c.socksPassword) << "the proxy password differs";
    EXPECT_EQ(socket.SocksAuthentication(), c.authentication);
}

constexpr auto None = net::socksNoAuthentication;
constexpr auto Usercode = net::socksAuthenticateUsercode;

// A host of only spaces counts as no host, and " proxy.example " is expected trimmed. SOCKS 4 and
// 4A keep the user but clear the password and use no authentication. SOCKS 5 uses Usercode only
// when a user is given.
const MappingCase MappingCases[] = {
    {"UncheckedConnectsDirectly", false, 0, "proxy.example", 1080, "ann", "pw", "", "", "", "", "",
     None},
    {"CheckedWithoutHostConnectsDirectly", true, 0, "  ", 1080, "ann", "pw", "", "", "", "", "",
     None},
    {"Socks5WithUserAndPassword", true, 0, " proxy.example ", 1081, "ann", "pw", "proxy.example",
     "1081", "5", "ann", "pw", Usercode},
    {"Socks5WithoutUser", true, 0, "10.0.0.1", 1080, "", "", "10.0.0.1", "1080", "5", "", "", None},
    {"Socks4AUserIdWithoutPassword", true, 1, "proxy.example", 9050, "ann", "pw", "proxy.example",
     "9050", "4A", "ann", "", None},
    {"Socks4UserIdWithoutPassword", true, 2, "127.0.0.1", 65535, "bob", "pw", "127.0.0.1", "65535",
     "4", "bob", "", None},
};

// Each test is named after its case, so names must be unique and valid test-name characters.
INSTANTIATE_TEST_SUITE_P(States, SocksMappingTest, ::testing::ValuesIn(MappingCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace corvex::shell::test
