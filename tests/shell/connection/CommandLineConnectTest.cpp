/*
 * Checks what CommandLineConnect does with parsed viewer arguments. With no server it only fills
 * the connection form and the options dialog. With a server it connects at once, so every setting
 * reaches the new window's control through those dialogs. Each test builds fresh Dialogs,
 * constructs CommandLineConnect from them and the arguments, and then reads back dialog fields or
 * the control of form.ViewerWindow(). ScriptedRfbServer answers the handshake where a session must
 * run; SilentListener, which never answers, is enough where only the control's settings are read.
 * SshProgram makes CORVEX_SSH name a script, so tunnels run without a real gateway.
 */
#include "shell/connection/CommandLineConnect.h"

#include "net/TUSocket.h"
#include "qt/ShellTestSupport.h"
#include "shell/common/RadioGroup.h"
#include "shell/viewer/SessionRecovery.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>

namespace corvex::shell::test {
namespace {

// Arguments that name only an IPv4 loopback server on the given port and leave everything else at
// its default; each test adds the options it checks.
launch::ViewerArguments ToServer(int port) {
    launch::ViewerArguments arguments;
    arguments.connection.server = launch::ServerAddress{"127.0.0.1", port};
    return arguments;
}

// With no server, the constructor copies the arguments into both dialogs and opens no window. The
// fourth argument lands in Edit3, the password field, while Edit1, the host field, stays empty.
// Options the arguments leave unset, such as stretch, keep the dialogs' starting state.
TEST(CommandLineConnectTest, WithoutServerOnlyTheFieldsAreSet) {
    Dialogs dialogs;
    launch::ViewerArguments arguments;
    arguments.connection.encoding = viewer::vncCopyRect;
    arguments.viewOnly = true;
    arguments.connection.passwdFile = "passwd";
    arguments.connection.encryption = viewer::EncryptionPolicy::Always;
    arguments.connection.user = "ann";
    arguments.connection.x509CaFile = "/home/ann/office-ca.pem";
    const CommandLineConnect start(dialogs.form, dialogs.options, arguments, "from file");
    EXPECT_EQ(dialogs.form.edUserName()->text(), "ann");
    EXPECT_EQ(dialogs.options.rgEncryption()->ItemIndex(), 0); // "Always ..."
    EXPECT_EQ(dialogs.options.edX509CaFile()->text(), "/home/ann/office-ca.pem");
    EXPECT_EQ(dialogs.form.ViewerWindow(), nullptr);
    EXPECT_TRUE(dialogs.form.Edit1()->text().isEmpty());
    EXPECT_EQ(dialogs.form.Edit3()->text(), "from file");
    EXPECT_EQ(dialogs.options.rgEncoding()->ItemIndex(), 3); // "Copyrect"
    EXPECT_TRUE(dialogs.options.chkViewOnly()->isChecked());
    EXPECT_FALSE(dialogs.options.chkStretch()->isChecked());
}

// The options reach the session through the dialogs, as if the user had chosen them there.
TEST(CommandLineConnectTest, ConnectsAtOnceWithTheOptions) {
    // This server answers the whole handshake for a 64x48 desktop named desk, so the window can
    // become visible.
    ScriptedRfbServer server(64, 48, "desk");
    Dialogs dialogs;
    dialogs.form.show();
    launch::ViewerArguments arguments = ToServer(server.Port());
    arguments.connection.encoding = viewer::vncRAW;
    arguments.connection.eightBit = true;
    arguments.connection.shared = true;
    arguments.viewOnly = true;
    arguments.stretch = true;
    arguments.reconnect = true;
    arguments.connection.encryption = viewer::EncryptionPolicy::Never;
    arguments.connection.user = "ann";
    // A server is given, so construction starts the connect itself, and ViewerWindow is set as
    // soon as the constructor returns.
    const CommandLineConnect start(dialogs.form, dialogs.options, arguments, "");
    const QPointer<TViewer_F> window = dialogs.form.ViewerWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return window && window->isVisible(); }));
    EXPECT_EQ(dialogs.form.Edit1()->text(), "127.0.0.1");
    EXPECT_EQ(dialogs.form.Edit2()->text(), QString::number(server.Port()));
    viewer::TCorvexVNCViewer& control = window->Viewer();
    EXPECT_EQ(control.Codec(), viewer::vncRAW);
    EXPECT_EQ(control.PixelFormat(), viewer::VNC8Bit);
    EXPECT_TRUE(control.ShareDesktop());
    // viewOnly shows on the control as keys not being transferred.
    EXPECT_FALSE(control.TransferKeys());
    EXPECT_TRUE(control.Stretch());
    // reconnect shows on the window, as its recovery being automatic, and not as a control
    // setting.
    EXPECT_TRUE(window->Recovery().Automatic());
    EXPECT_EQ(control.Encryption(), viewer::EncryptionPolicy::Never);
    EXPECT_EQ(control.UserName(), "ann");
}

// A session is shared unless the command line says otherwise.
TEST(CommandLineConnectTest, SharedUnlessNoSharedIsGiven) {
    SilentListener listener;
    // The three cases are neither flag (nullopt), --shared and --no-shared. Each pass builds its
    // own dialogs and start, so one case cannot leak into the next. One listener serves them all
    // because only settings are read.
    for (const std::optional<bool> shared :
         {std::optional<bool>(), std::optional<bool>(true), std::optional<bool>(false)}) {
        SCOPED_TRACE(shared ? (*shared ? "--shared" : "--no-shared") : "neither");
        Dialogs dialogs;
        launch::ViewerArguments arguments = ToServer(listener.Port());
        arguments.connection.shared = shared;
        const CommandLineConnect start(dialogs.form, dialogs.options, arguments, "");
        ASSERT_NE(dialogs.form.ViewerWindow(), nullptr);
        EXPECT_EQ(dialogs.form.ViewerWindow()->Viewer().ShareDesktop(), shared.value_or(true));
    }
}

// Updates are pipelined unless the command line asks for the timer.
TEST(CommandLineConnectTest, PipelinedUnlessTimerPacingIsGiven) {
    SilentListener listener;
    for (const bool timer : {false, true}) {
        SCOPED_TRACE(timer ? "--timer-pacing" : "without");
        Dialogs dialogs;
        launch::ViewerArguments arguments = ToServer(listener.Port());
        // timerPacing is a plain bool: false leaves Pipelined and true selects Timer.
        arguments.connection.timerPacing = timer;
        const CommandLineConnect start(dialogs.form, dialogs.options, arguments, "");
        ASSERT_NE(dialogs.form.ViewerWindow(), nullptr);
        EXPECT_EQ(dialogs.form.ViewerWindow()->Viewer().Pacing(),
                  timer ? viewer::UpdatePacing::Timer : viewer::UpdatePacing::Pipelined);
    }
}

// Auto with the quality following the link unless --quality or --lossless fixes it.
TEST(CommandLineConnectTest, QualityChoicesReachTheControl) {
    // name labels the case; encoding, quality and lossless are the inputs; codec, autoQuality and
    // jpegQuality are what the control must end with.
    struct Case {
        const char* name;
        std::optional<viewer::TVNCCodec> encoding;
        std::optional<int> quality;
        bool lossless;
        viewer::TVNCCodec codec;
        bool autoQuality;
        std::optional<int> jpegQuality;
    };
    // The rows trace the rule. No encoding gives vncAuto. Auto quality holds only while neither
    // quality nor lossless is given: quality 3 turns it off and becomes JpegQuality 3, and
    // lossless turns it off with no JPEG quality. An explicit encoding is kept, as tight with
    // quality 8 shows, and ZRLE without a quality keeps auto quality.
    const Case cases[] = {
        {"nothing", std::nullopt, std::nullopt, false, viewer::vncAuto, true, std::nullopt},
        {"quality", std::nullopt, 3, false, viewer::vncAuto, false, 3},
        {"lossless", std::nullopt, std::nullopt, true, viewer::vncAuto, false, std::nullopt},
        {"tight_quality", viewer::vncTight, 8, false, viewer::vncTight, false, 8},
        {"zrle", viewer::vncZRLE, std::nullopt, false, viewer::vncZRLE, true, std::nullopt},
    };
    SilentListener listener;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dialogs dialogs;
        launch::ViewerArguments arguments = ToServer(listener.Port());
        arguments.connection.encoding = c.encoding;
        arguments.connection.quality = c.quality;
        arguments.connection.lossless = c.lossless;
        const CommandLineConnect start(dialogs.form, dialogs.options, arguments, "");
        ASSERT_NE(dialogs.form.ViewerWindow(), nullptr);
        const viewer::TCorvexVNCViewer& control = dialogs.form.ViewerWindow()->Viewer();
        EXPECT_EQ(control.Codec(), c.codec);
        EXPECT_EQ(control.AutoQuality(), c.autoQuality);
        EXPECT_EQ(control.JpegQuality(), c.jpegQuality);
    }
}

// A server that listens on ::1 alone is reached from the command line's [::1]::PORT, which
// the host field shows in brackets, and from the same text typed into the dialog.
TEST(CommandLineConnectTest, AnIpv6AddressReachesAServerOnTheIpv6LoopbackAlone) {
    // Each pass reaches the same kind of server by a different path: the command-line parser, or
    // text typed into the host field followed by a click on Connect.
    for (const bool typed : {false, true}) {
        SCOPED_TRACE(typed ? "typed into the dialog" : "from the command line");
        // A fresh server for each pass, listening on the IPv6 loopback only, so the session can
        // come up only over IPv6.
        ScriptedRfbServer server(64, 48, "six", {}, 0, support::LoopbackFamily::Ipv6);
        Dialogs dialogs;
        dialogs.form.show();
        // HOST::PORT with a bracketed host: the double colon makes the number a port and not a
        // display.
        const QString address = QStringLiteral("[::1]::%1").arg(server.Port());
        // Declared outside the branch so that, in the command-line pass, it lives until the window
        // has been checked; the typed pass never constructs one.
        std::optional<CommandLineConnect> start;
        if (typed) {
            TypeInto(*dialogs.form.Edit1(), address);
            QTest::mouseClick(dialogs.form.BitBtn1(), Qt::LeftButton);
        } else {
            launch::ViewerArguments arguments;
            arguments.connection.server = launch::ParseServerAddress(address.toStdString()).value;
            start.emplace(dialogs.form, dialogs.options, arguments, "");
            // The host field keeps the brackets but drops the port. A field case shows that [::1]
            // with a port in the port field parses back to the same server.
            EXPECT_EQ(dialogs.form.Edit1()->text(), "[::1]");
        }
        const QPointer<TViewer_F> window = dialogs.form.ViewerWindow();
        ASSERT_NE(window, nullptr);
        // On failure, the status lines are printed to show how far the attempt got.
        EXPECT_TRUE(WaitUntil([&] { return window && window->isVisible(); }))
            << StatusLines(dialogs.form).join(" / ").toStdString();
    }
}

// Without a password file the password is asked for, only because the server wants one,
// and the session is made again with it.
TEST(CommandLineConnectTest, APasswordTheServerWantsIsAskedFor) {
    // The server wants the password secret and sends a challenge at each log-on. It ends with two
    // challenges: the first, met with no password, fails, and the second, met with the typed one,
    // succeeds.
    ScriptedRfbServer server(64, 48, "desk", "secret");
    Dialogs dialogs;
    dialogs.form.show();
    int asked = 0;
    QLineEdit::EchoMode echo = QLineEdit::Normal;
    QString question;
    // Polls every 20 ms for a modal input dialog and answers it. The prompt runs modally, so the
    // test body cannot answer it directly.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* prompt = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) {
            ++asked;
            echo = prompt->textEchoMode();
            question = prompt->labelText();
            prompt->setTextValue("secret");
            prompt->accept();
        }
    });
    answer.start(20);
    const CommandLineConnect start(dialogs.form, dialogs.options, ToServer(server.Port()), "");
    ASSERT_TRUE(WaitUntil([&] {
        TViewer_F* window = dialogs.form.ViewerWindow();
        return window && window->Viewer().SessionState() == viewer::vsRunning;
    }));
    // A single prompt: the typed password is used for the second session without asking again.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(echo, QLineEdit::Password);
    // This prompt names the server in host:port form.
    EXPECT_EQ(question, QStringLiteral("Password for 127.0.0.1:%1:").arg(server.Port()));
    EXPECT_EQ(server.ChallengesSent(), 2);
}

// Proxy settings land on the socket of the session's control. The port is stored as text, 1081
// becoming "1081", and a user name selects user-code authentication.
TEST(CommandLineConnectTest, TheProxyGoesOnTheSessionsSocket) {
    SilentListener listener;
    Dialogs dialogs;
    launch::ViewerArguments arguments = ToServer(listener.Port());
    arguments.connection.proxy = launch::ProxySettings{"5", "127.0.0.1", 1081, "ann", "pw"};
    const CommandLineConnect start(dialogs.form, dialogs.options, arguments, "");
    TViewer_F* window = dialogs.form.ViewerWindow();
    ASSERT_NE(window, nullptr);
    const net::TUSocket& socket = window->Viewer().Socket();
    EXPECT_EQ(socket.SocksServer(), "127.0.0.1");
    EXPECT_EQ(socket.SocksPort(), "1081");
    EXPECT_EQ(socket.SocksLevel(), "5");
    EXPECT_EQ(socket.SocksUsercode(), "ann");
    EXPECT_EQ(socket.SocksAuthentication(), net::socksAuthenticateUsercode);
}

// CORVEX_SSH points at a program for the time of a test.
class SshProgram {
public:
    // Writes the script to an owner-executable file named ssh in a temporary folder that lives as
    // long as the object. It then sets CORVEX_SSH to that path, overwriting any value already set.
    explicit SshProgram(const QString& script) {
        path_ = dir_.filePath(QStringLiteral("ssh"));
        QFile file(path_);
        file.open(QIODevice::WriteOnly);
        file.write(script.toUtf8());
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ::setenv("CORVEX_SSH", path_.toLocal8Bit().constData(), 1);
    }
    // Removes the variable; then dir_ is destroyed and, by QTemporaryDir's default, removes the
    // folder and the script with it.
    ~SshProgram() { ::unsetenv("CORVEX_SSH"); }

private:
    QTemporaryDir dir_;
    QString path_;
};

TEST(CommandLineConnectTest, AFailedTunnelIsToldAndNothingConnects) {
    // This ssh exits with status 255 without doing anything, so the tunnel never opens.
    const SshProgram ssh(QStringLiteral("#!/bin/sh\nexit 255\n"));
    RecordedMessages messages;
    Dialogs dialogs;
    // The port does not matter, since nothing connects once ssh has ended.
    launch::ViewerArguments arguments = ToServer(1);
    // The .invalid domain never resolves, and the script ignores its arguments anyway.
    arguments.connection.via = launch::SshGateway{"ann", "gateway.invalid"};
    const CommandLineConnect start(dialogs.form, dialogs.options, arguments, "");
    // The message does not come during construction but once the end of the ssh process is
    // noticed, hence the wait.
    ASSERT_TRUE(WaitUntil([&] { return !messages.shown.empty(); }));
    EXPECT_EQ(messages.shown[0].text,
              "ssh to ann@gateway.invalid ended (exit status 255) before the tunnel was open");
    EXPECT_EQ(dialogs.form.ViewerWindow(), nullptr);
}

// ssh -W HOST:PORT as far as the viewer can tell: standard input and output joined to the
// server's port, here on this machine.
constexpr char ForwardingSsh[] = "#!/bin/bash\n"
                                 "[ \"$1\" = -W ] || exit 255\n"
                                 "exec 3<>\"/dev/tcp/${2%:*}/${2##*:}\" || exit 255\n"
                                 "cat <&3 &\n"
                                 "exec cat >&3\n";

TEST(CommandLineConnectTest, TheSessionRunsOverTheTunnel) {
    ScriptedRfbServer server(64, 48, "desk");
    // The script checks that its first argument is -W and splits the second at its last colon into
    // host and port. It opens bash's /dev/tcp to them, copies the socket to standard output in the
    // background and standard input to the socket. Any other call exits 255.
    const SshProgram ssh(QString::fromLatin1(ForwardingSsh));
    Dialogs dialogs;
    dialogs.form.show();
    launch::ViewerArguments arguments = ToServer(server.Port());
    // The gateway is never contacted: the script goes straight to the target it receives after -W.
    arguments.connection.via = launch::SshGateway{"ann", "gateway.invalid"};
    const CommandLineConnect start(dialogs.form, dialogs.options, arguments, "");
    ASSERT_TRUE(WaitUntil([&] {
        TViewer_F* window = dialogs.form.ViewerWindow();
        return window && window->Viewer().SessionState() == viewer::vsRunning;
    }));
    // desk is the desktop name the scripted server sends, so seeing it proves the handshake went
    // through the pipe.
    EXPECT_EQ(dialogs.form.ViewerWindow()->Viewer().HostName(), "desk");
}

} // namespace
} // namespace corvex::shell::test
