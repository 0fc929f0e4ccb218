/*
 * Applies command-line arguments to the connection form and the options dialog, then starts a
 * connection. Without a server it only fills in fields. With a server and no via host it calls the
 * form's BitBtn1Click at once. With a via host it starts an SshTunnel, polls it on a timer until
 * it leaves Starting, hands the tunnel's stream to the form and connects. Ownership of the tunnel
 * then passes to the viewer window through TunnelHolder, and timer pacing is applied once a window
 * exists.
 */
#include "shell/connection/CommandLineConnect.h"

#include "launch/SshTunnel.h"
#include "shell/common/MessageBox.h"
#include "shell/connection/ConnectionDialog.h"
#include "shell/connection/RecentServerCompletion.h"
#include "shell/options/OptionMapping.h"
#include "shell/options/SocksMapping.h"
#include "shell/viewer/ViewerWindow.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <iostream>

namespace corvex::shell {
namespace {

void SetOptionsDialog(TOption_F& options, const launch::ViewerArguments& arguments) {
    const launch::ConnectionOptions& connection = arguments.connection;
    if (connection.encoding) {
        // A negative item means the encoding is not in EncodingItems, so the radio group keeps its
        // current choice.
        if (const int item = ItemOf(EncodingItems, *connection.encoding); item >= 0) {
            options.rgEncoding()->SetItemIndex(item);
        }
    }
    // A quality turns lossless off. The flag loop below runs later, though, so giving both quality
    // and the lossless flag ends with lossless checked.
    if (connection.quality) {
        options.seQuality()->setValue(*connection.quality);
        options.chkLossless()->setChecked(false);
    }
    if (connection.encryption) {
        // The result of ItemOf goes in unchecked. A -1 here would leave no encryption item
        // checked.
        options.rgEncryption()->SetItemIndex(ItemOf(EncryptionItems, *connection.encryption));
    }
    if (!connection.x509CaFile.empty()) {
        options.edX509CaFile()->setText(QString::fromStdString(connection.x509CaFile));
    }
    if (connection.shared) {
        options.chkShared()->setChecked(*connection.shared);
    }
    if (connection.proxy) {
        SetSocksDialog(options, *connection.proxy);
    }
    // Flags only switch on: without them the dialog keeps its own choice.
    const struct {
        bool given;
        QCheckBox* box;
    } flags[] = {{connection.eightBit, options.chkBitColor()},
                 {connection.lossless, options.chkLossless()},
                 {arguments.viewOnly, options.chkViewOnly()},
                 {arguments.fullScreen, options.chkFullScreen()},
                 {arguments.stretch, options.chkStretch()},
                 {arguments.reconnect, options.chkReconnect()}};
    // Only flags that are present change anything. An absent flag never unchecks a box.
    for (const auto& [given, box] : flags) {
        if (given) {
            box->setChecked(true);
        }
    }
}

// Owned by the session's window, so the tunnel goes with it.
class TunnelHolder final : public QObject {
public:
    TunnelHolder(std::unique_ptr<launch::SshTunnel> tunnel, QObject* window)
        : QObject(window), tunnel_(std::move(tunnel)) {}

private:
    std::unique_ptr<launch::SshTunnel> tunnel_;
};

} // namespace

CommandLineConnect::CommandLineConnect(TForm1& form, TOption_F& options,
                                       const launch::ViewerArguments& arguments,
                                       const std::string& password)
    : form_(form), timerPacing_(arguments.connection.timerPacing) {
    const launch::ConnectionOptions& connection = arguments.connection;
    // Without a server to connect to, the dialog offers the one used last.
    if (!connection.server) {
        form.ServerCompletion().ShowLatest();
    }
    SetOptionsDialog(options, arguments);
    // The password replaces Edit3's text only when a password file was given.
    if (!connection.passwdFile.empty()) {
        form.Edit3()->setText(QString::fromStdString(password));
    }
    if (connection.user) {
        form.edUserName()->setText(QString::fromStdString(*connection.user));
    }
    if (!connection.server) {
        return;
    }
    form.Edit1()->setText(QString::fromStdString(launch::BracketedHost(connection.server->host)));
    form.Edit2()->setText(QString::number(connection.server->port));
    if (!connection.via) {
        form.BitBtn1Click();
        ApplyPacing();
        return;
    }
    form.AddStatus(QStringLiteral("Opening an ssh tunnel to ") +
                   QString::fromStdString(connection.via->host));
    tunnel_ = std::make_unique<launch::SshTunnel>(*connection.via, connection.server->host,
                                                  connection.server->port);
    // The timer re-polls every TunnelPollMilliseconds. The direct call after it checks once
    // without waiting for the first tick.
    connect(&tunnelTimer_, &QTimer::timeout, this, [this] { PollTunnel(); });
    tunnelTimer_.start(TunnelPollMilliseconds);
    PollTunnel();
}

CommandLineConnect::~CommandLineConnect() = default;

void CommandLineConnect::ApplyPacing() {
    TViewer_F* window = form_.ViewerWindow();
    if (timerPacing_ && window != nullptr) {
        window->Viewer().SetPacing(viewer::UpdatePacing::Timer);
    }
}

void CommandLineConnect::PollTunnel() {
    const launch::SshTunnel::State state = tunnel_->Poll();
    // While the tunnel is still starting, the timer keeps polling.
    if (state == launch::SshTunnel::State::Starting) {
        return;
    }
    tunnelTimer_.stop();
    if (state == launch::SshTunnel::State::Failed) {
        const QString text = QString::fromStdString(tunnel_->Failure());
        // A failed tunnel is dropped before the modal message. Its text goes to stderr, the status
        // list and a message box.
        tunnel_.reset();
        std::cerr << "corvex-viewer: " << text.toStdString() << "\n";
        form_.AddStatus(text);
        ShowMessage({&form_, QCoreApplication::applicationName(), text, MessageIcon::None});
        return;
    }
    form_.SetTunnel(tunnel_->TakeStream());
    form_.BitBtn1Click();
    TViewer_F* window = form_.ViewerWindow();
    // When BitBtn1Click leaves no viewer window, the tunnel is destroyed here.
    if (window == nullptr) {
        tunnel_.reset();
        return;
    }
    ApplyPacing();
    // The holder is parented to the window, so Qt deletes it, and the tunnel with it, when the
    // window goes.
    new TunnelHolder(std::move(tunnel_), window);
}

} // namespace corvex::shell
