/*
 * Connects through the options dialog's SOCKS settings to a local proxy process that demands a
 * user name and password, with a scripted RFB server behind it. The test runs once with the right
 * password and once with a different random word. In the right case it expects a visible viewer
 * window, messages at the server, and a saved entry with the proxy's port and user but not its
 * password. In the wrong case it expects no window, nothing at the server and an empty
 * recent-servers list.
 */
#include "qt/ShellTestSupport.h"
#include "shell/connection/RecentServers.h"
#include "socks/SocksTestPeers.h"

#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QSettings>
#include <QSpinBox>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace corvex::shell::test {
namespace {

// The options dialog's SOCKS box set up for a real proxy (microsocks, which wants a user
// name and password), then "&Connect" to a scripted server behind it. A wrong proxy password
// keeps the session from starting, which shows the connection does go through the proxy.
struct ProxyCase {
    const char* name;
    // Picks whether the typed proxy password is the one the proxy was started with; the test
    // prints as name.
    bool rightPassword;
};

void PrintTo(const ProxyCase& c, std::ostream* out) {
    *out << c.name;
}

class SocksConnectTest : public ::testing::TestWithParam<ProxyCase> {
protected:
    void SetUp() override {
        // The check runs before each test body, so without the proxy executable both cases are
        // skipped instead of failing.
        if (::access("/usr/bin/microsocks", X_OK) != 0) {
            GTEST_SKIP() << "microsocks is not installed (scripts/setup.sh installs it)";
        }
    }
};

TEST_P(SocksConnectTest, ThroughTheDialogsProxy) {
    // Fresh random credentials each run give the file check at the end a string to search for that
    // no other run left behind.
    const std::string user = net::test::RandomWord(8);
    const std::string password = net::test::RandomWord(16);
    net::test::Microsocks proxy(user, password);
    // A port of 0 means the proxy process did not come up.
    ASSERT_NE(proxy.Port(), 0) << "microsocks did not start";
    ScriptedRfbServer server(64, 48, "behind the proxy");

    Dialogs dialogs;
    RecordedMessages messages;
    TOption_F& options = dialogs.options;
    options.GroupBoxSocks()->setChecked(true);
    options.cbSocksVersion()->setCurrentIndex(0);
    options.edSocksHost()->setText(QStringLiteral("127.0.0.1"));
    options.seSocksPort()->setValue(proxy.Port());
    options.edSocksUser()->setText(QString::fromStdString(user));
    // The wrong case types a second random word, so the proxy refuses the login.
    const std::string typed = GetParam().rightPassword ? password : net::test::RandomWord(16);
    options.edSocksPassword()->setText(QString::fromStdString(typed));
    dialogs.form.show();
    ConnectTo(dialogs.form, server.Port());

    if (!GetParam().rightPassword) {
        ASSERT_TRUE(WaitUntil([&] { return dialogs.form.ViewerWindow() == nullptr; }));
        // An empty message log means nothing got past the refusing proxy to the server.
        EXPECT_TRUE(server.Messages().empty());
        QSettings settings;
        EXPECT_TRUE(RecentServers::Load(settings).Entries().empty());
        return;
    }
    ASSERT_TRUE(WaitUntil([&] {
        return dialogs.form.ViewerWindow() != nullptr && dialogs.form.ViewerWindow()->isVisible();
    }));
    // The title carries the server's desktop name and reports the session as not encrypted.
    EXPECT_EQ(dialogs.form.ViewerWindow()->windowTitle(),
              "behind the proxy - Corvex VNC Viewer (not encrypted)");
    // Waiting for the server to receive messages shows the session got through the proxy.
    ASSERT_TRUE(WaitUntil([&] { return !server.Messages().empty(); }));
    // Remembered with its proxy, but not the proxy's password.
    QSettings settings;
    const RecentServers stored = RecentServers::Load(settings);
    ASSERT_EQ(stored.Entries().size(), 1u);
    EXPECT_TRUE(stored.Entries()[0].proxy.enabled);
    EXPECT_EQ(stored.Entries()[0].proxy.port, proxy.Port());
    EXPECT_EQ(stored.Entries()[0].proxy.user.toStdString(), user);
    QFile file(settings.fileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains(QByteArray::fromStdString(password)))
        << "the proxy password was stored";
}

const ProxyCase ProxyCases[] = {{"RightPasswordReachesTheServer", true},
                                {"WrongPasswordIsRefusedByTheProxy", false}};

INSTANTIATE_TEST_SUITE_P(Microsocks, SocksConnectTest, ::testing::ValuesIn(ProxyCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace corvex::shell::test
