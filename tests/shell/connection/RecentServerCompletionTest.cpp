/*
 * Tests the host field's completer on the connection form against the recent-servers list kept in
 * QSettings. Stored entries show as "host::port" completions, most recent first, and choosing one
 * fills the port field and the options dialog from that entry. The tests also check four more
 * behaviours: a session that comes up is saved with its options but without any password; the
 * server used last fills the dialog at start; a refused connection saves nothing. The fixture
 * helpers write and read the list through new QSettings objects, so each check sees only what was
 * persisted, not state held in memory.
 */
#include "shell/connection/RecentServerCompletion.h"

#include "qt/ShellTestSupport.h"
#include "shell/common/RadioGroup.h"
#include "shell/connection/CommandLineConnect.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QFile>
#include <QGroupBox>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vector>

namespace corvex::shell::test {
namespace {

// Each test starts with empty settings in the test run's private configuration folder.
class RecentServerCompletionTest : public ::testing::Test {
protected:
    // A fresh QSettings object reads back only what an earlier Save wrote.
    static RecentServers Stored() {
        QSettings settings;
        return RecentServers::Load(settings);
    }
    // Remembers these servers in this order, the last on top.
    static void Store(const std::vector<ServerChoice>& servers) {
        // Remember puts each server on top, so after this loop the last element of servers becomes
        // entry 0.
        RecentServers list;
        for (const ServerChoice& server : servers) {
            list.Remember(server);
        }
        QSettings settings;
        list.Save(settings);
    }
    // Only host and port are set; every other field keeps ServerChoice's defaults, which the
    // tests' default-option checks rely on.
    static ServerChoice Server(const char* host, int port) {
        ServerChoice server;
        server.host = QString::fromLatin1(host);
        server.port = port;
        return server;
    }
};

TEST_F(RecentServerCompletionTest, ChoosingACompletionFillsThePortAndTheOptions) {
    ServerChoice desk;
    desk.host = QStringLiteral("desk.example");
    desk.port = 5907;
    desk.encoding = QStringLiteral("RRE");
    desk.eightBit = true;
    desk.viewOnly = true;
    desk.stretch = true;
    desk.shared = true;
    // The fields read back below as enabled, version "4A" (shown as "SOCKS 4A"), host, port 9050
    // and user; no password is given.
    desk.proxy = {true, QStringLiteral("4A"), QStringLiteral("proxy.example"), 9050,
                  QStringLiteral("ann")};
    desk.encryption = viewer::EncryptionPolicy::Always;
    desk.userName = QStringLiteral("ann");
    ServerChoice lab;
    lab.host = QStringLiteral("delta-lab");
    lab.port = 5901;
    {
        // Keeping the list and QSettings inside this block destroys the QSettings object, which
        // writes the saved list out before Dialogs reads it.
        RecentServers list;
        list.Remember(desk);
        list.Remember(lab);
        QSettings settings;
        list.Save(settings);
    }

    Dialogs dialogs;
    TOption_F& options = dialogs.options;
    // A proxy typed for another server, with its password.
    options.GroupBoxSocks()->setChecked(true);
    options.edSocksHost()->setText(QStringLiteral("other-proxy"));
    options.edSocksPassword()->setText(QStringLiteral("typed"));
    // The form must be active so the host field can take focus and the typed keys open the
    // completer popup.
    ASSERT_TRUE(Activate(dialogs.form));
    QLineEdit& host = *dialogs.form.Edit1();
    host.setFocus();
    // Both stored hosts start with these letters when case is ignored, so the popup offers two
    // rows.
    QTest::keyClicks(&host, QStringLiteral("De"));

    QCompleter& completer = *host.completer();
    ASSERT_TRUE(WaitUntil([&] { return completer.popup()->isVisible(); }));
    QAbstractItemModel& shown = *completer.completionModel();
    ASSERT_EQ(shown.rowCount(), 2);
    EXPECT_EQ(shown.index(0, 0).data().toString(), "delta-lab::5901"); // the most recent first
    EXPECT_EQ(shown.index(1, 0).data().toString(), "desk.example::5907");
    // Selecting row 1 and pressing Return chooses the older entry, which fills the form from its
    // stored options.
    completer.popup()->setCurrentIndex(shown.index(1, 0));
    QTest::keyClick(completer.popup(), Qt::Key_Return);

    // The host field gets only the host part; the port after "::" goes to the port field.
    ASSERT_TRUE(WaitUntil([&] { return host.text() == "desk.example"; }))
        << host.text().toStdString();
    EXPECT_EQ(dialogs.form.Edit2()->text(), "5907");
    // Item 2 of the encoding group is "RRE", the stored encoding.
    EXPECT_EQ(options.rgEncoding()->ItemIndex(), 2);
    EXPECT_TRUE(options.chkBitColor()->isChecked());
    EXPECT_TRUE(options.chkViewOnly()->isChecked());
    // The entry never set fullScreen, so the box takes the entry's default, unchecked.
    EXPECT_FALSE(options.chkFullScreen()->isChecked());
    EXPECT_TRUE(options.chkStretch()->isChecked());
    EXPECT_TRUE(options.chkShared()->isChecked());
    EXPECT_TRUE(options.GroupBoxSocks()->isChecked());
    EXPECT_EQ(options.cbSocksVersion()->currentText(), "SOCKS 4A");
    EXPECT_EQ(options.edSocksHost()->text(), "proxy.example");
    EXPECT_EQ(options.seSocksPort()->value(), 9050);
    EXPECT_EQ(options.edSocksUser()->text(), "ann");
    // The password typed for the other proxy is not handed to this one.
    EXPECT_TRUE(options.edSocksPassword()->text().isEmpty());
    EXPECT_EQ(options.rgEncryption()->ItemIndex(), 0); // "Always ..."
    EXPECT_EQ(dialogs.form.edUserName()->text(), "ann");

    // The other one: no proxy, the options as they were by default.
    host.clear();
    // Only the newer host starts with these three letters, so one row is offered.
    QTest::keyClicks(&host, QStringLiteral("del"));
    ASSERT_TRUE(WaitUntil([&] { return completer.popup()->isVisible(); }));
    ASSERT_EQ(completer.completionModel()->rowCount(), 1);
    completer.popup()->setCurrentIndex(completer.completionModel()->index(0, 0));
    QTest::keyClick(completer.popup(), Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([&] { return host.text() == "delta-lab"; })) << host.text().toStdString();
    EXPECT_EQ(dialogs.form.Edit2()->text(), "5901");
    // Choosing an entry without these options clears the boxes the previous choice checked, rather
    // than leaving them on.
    EXPECT_FALSE(options.chkBitColor()->isChecked());
    EXPECT_FALSE(options.chkStretch()->isChecked());
    EXPECT_FALSE(options.GroupBoxSocks()->isChecked());
    EXPECT_EQ(options.rgEncryption()->ItemIndex(), 1); // "Prefer ..."
    EXPECT_TRUE(dialogs.form.edUserName()->text().isEmpty());
}

// A session that comes up puts its server on top of the list, with what it was started with
// but without any password.
TEST_F(RecentServerCompletionTest, ASessionThatComesUpIsRememberedWithoutPasswords) {
    // The process id makes each password a distinct string to search the settings file for below.
    const QString vncPassword = QStringLiteral("vnc-%1").arg(::getpid());
    const QString proxyPassword = QStringLiteral("proxy-%1").arg(::getpid());
    ScriptedRfbServer server(64, 48, "remembered");
    Dialogs dialogs;
    TOption_F& options = dialogs.options;
    // Item 4 of the encoding group is RAW, which the stored entry must carry.
    options.rgEncoding()->SetItemIndex(4);
    options.chkStretch()->setChecked(true);
    // A proxy set up but not in use: its details are remembered, its password is not.
    options.edSocksHost()->setText(QStringLiteral("proxy.example"));
    options.edSocksUser()->setText(QStringLiteral("ann"));
    options.edSocksPassword()->setText(proxyPassword);
    options.rgEncryption()->SetItemIndex(2); // "Never ...", which the 3.3 server is content with
    dialogs.form.show();
    TypeInto(*dialogs.form.edUserName(), QStringLiteral("ann-lee"));
    TypeInto(*dialogs.form.Edit3(), vncPassword);
    ConnectTo(dialogs.form, server.Port());
    // The checks below expect the entry to be saved by the time the viewer window is visible.
    ASSERT_TRUE(WaitUntil([&] {
        return dialogs.form.ViewerWindow() != nullptr && dialogs.form.ViewerWindow()->isVisible();
    }));

    const RecentServers stored = Stored();
    ASSERT_EQ(stored.Entries().size(), 1u);
    const ServerChoice& entry = stored.Entries()[0];
    EXPECT_EQ(entry.host, "127.0.0.1");
    EXPECT_EQ(entry.port, server.Port());
    EXPECT_EQ(entry.encoding, "RAW");
    EXPECT_TRUE(entry.stretch);
    // The proxy group was never checked, so enabled is false while the typed host and user are
    // still stored.
    EXPECT_FALSE(entry.proxy.enabled);
    EXPECT_EQ(entry.proxy.host, "proxy.example");
    EXPECT_EQ(entry.proxy.user, "ann");
    EXPECT_EQ(entry.encryption, viewer::EncryptionPolicy::Never);
    EXPECT_EQ(entry.userName, "ann-lee");
    // Reading the raw file catches a password stored in plain text under any key, not just the
    // fields Load returns.
    QFile file(QSettings().fileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.contains("127.0.0.1"));
    EXPECT_TRUE(bytes.contains("encryption=never"));
    EXPECT_TRUE(bytes.contains("userName=ann-lee"));
    EXPECT_FALSE(bytes.contains(vncPassword.toUtf8())) << "the VNC password was stored";
    EXPECT_FALSE(bytes.contains(proxyPassword.toUtf8())) << "the proxy password was stored";
    // The completions offer it at once.
    EXPECT_EQ(dialogs.form.Edit1()->completer()->model()->index(0, 0).data().toString(),
              QStringLiteral("127.0.0.1::%1").arg(server.Port()));
}

// Two servers on one host stay two entries; Down opens the whole list, and choosing an entry
// fills the host and port fields with its host and port.
TEST_F(RecentServerCompletionTest, DownOpensTheListOfServersByHostAndPort) {
    // Store puts the plain 5982 entry last, so it is on top and the view-only 5983 entry comes
    // second.
    ServerChoice viewOnly = Server("127.0.0.1", 5983);
    viewOnly.viewOnly = true;
    Store({viewOnly, Server("127.0.0.1", 5982)});
    Dialogs dialogs;
    ASSERT_TRUE(Activate(dialogs.form));
    QLineEdit& host = *dialogs.form.Edit1();
    host.setFocus();
    // Down on an empty field opens the popup with every entry, without typing a prefix.
    QTest::keyClick(&host, Qt::Key_Down);

    QCompleter& completer = *host.completer();
    ASSERT_TRUE(WaitUntil([&] { return completer.popup()->isVisible(); }));
    QAbstractItemModel& shown = *completer.completionModel();
    ASSERT_EQ(shown.rowCount(), 2);
    EXPECT_EQ(shown.index(0, 0).data().toString(), "127.0.0.1::5982");
    EXPECT_EQ(shown.index(1, 0).data().toString(), "127.0.0.1::5983");
    completer.popup()->setCurrentIndex(shown.index(1, 0));
    QTest::keyClick(completer.popup(), Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([&] { return host.text() == "127.0.0.1"; })) << host.text().toStdString();
    EXPECT_EQ(dialogs.form.Edit2()->text(), "5983");
    // The view-only flag comes only from the 5983 entry, so this shows the match is by host and
    // port together.
    EXPECT_TRUE(dialogs.options.chkViewOnly()->isChecked());
}

// At program start without a server on the command line, the dialog shows the server used
// last, with its options.
TEST_F(RecentServerCompletionTest, TheServerUsedLastFillsTheDialogAtStart) {
    // An IPv6 literal host, which the host field shows in brackets.
    ServerChoice latest = Server("::1", 5983);
    latest.stretch = true;
    // latest is stored last, so it is the top entry that start-up fills in.
    Store({Server("desk", 5901), latest});
    Dialogs dialogs;
    // With default ViewerArguments, start-up fills the dialog from the top entry and opens no
    // viewer window, as the last check shows.
    const CommandLineConnect start(dialogs.form, dialogs.options, launch::ViewerArguments{}, "");
    EXPECT_EQ(dialogs.form.Edit1()->text(), "[::1]");
    EXPECT_EQ(dialogs.form.Edit2()->text(), "5983");
    EXPECT_TRUE(dialogs.options.chkStretch()->isChecked());
    EXPECT_EQ(dialogs.form.ViewerWindow(), nullptr);
}

TEST_F(RecentServerCompletionTest, AFailedConnectionIsNotRemembered) {
    Dialogs dialogs;
    RecordedMessages messages;
    dialogs.form.show();
    ConnectTo(dialogs.form, RefusingPort());
    // The window going back to null marks the attempt as over, so the settings are read only after
    // it failed.
    ASSERT_TRUE(WaitUntil([&] { return dialogs.form.ViewerWindow() == nullptr; }));
    EXPECT_TRUE(Stored().Entries().empty());
}

} // namespace
} // namespace corvex::shell::test
