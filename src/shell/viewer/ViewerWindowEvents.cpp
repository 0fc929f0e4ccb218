#include "launch/CertificateDecision.h"
#include "shell/common/CertificatePrompt.h"
#include "shell/common/TextConversion.h"
#include "shell/viewer/SessionFailure.h"
#include "shell/viewer/SessionListener.h"
#include "shell/viewer/SessionRecovery.h"
#include "shell/viewer/ViewerWidget.h"
#include "shell/viewer/ViewerWindow.h"
#include "viewer/CorvexVNCViewer.h"
#include "viewer/ServerReason.h"

#include <QEvent>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace corvex::shell {

TViewer_F::TViewer_F(SessionListener& listener) : TViewer_F() {
    listener_ = &listener;
    recovery_ = new SessionRecovery(*this, listener);
    WireEvents();
}

// The session's events, each acted on by this window, the one whose control raised it.
void TViewer_F::WireEvents() {
    view_->OnMenuRequest = [this](QPoint at) { listener_->ShowSystemMenu(at); };
    viewer::TCorvexVNCViewer& control = Viewer();
    control.OnStatus = [this](auto&, const std::string& text) {
        if (const std::optional<std::string> reason = viewer::ReasonInStatus(text)) {
            serverReason_ = FromServerText(*reason);
        }
        listener_->AddStatus(FromServerText(text));
    };
    control.OnConnectError = [this](viewer::TCorvexVNCViewer& sender, const std::string& text) {
        listener_->AddStatus(FromServerText(text));
        recovery_->Failed(ConnectFailed(QString::fromStdString(sender.Server()), sender.Port(),
                                        sender.LastConnectFailure()));
    };
    control.OnAuthFail = [this](viewer::TCorvexVNCViewer& sender) {
        recovery_->Failed(PasswordRefused(QString::fromStdString(sender.Server()), sender.Port(),
                                          std::exchange(serverReason_, {})));
    };
    // The session ends before it answers. For a first session the listener asks for the
    // password; a session brought back asks for it over its window.
    control.OnPasswordNeeded = [this](viewer::TCorvexVNCViewer& sender) {
        if (recovery_->EverUp()) {
            recovery_->Failed(
                PasswordAsked(QString::fromStdString(sender.Server()), sender.Port()));
            sender.Disconnect();
            return;
        }
        close();
        listener_->PasswordWanted();
    };
    control.OnCertificateCheck = [this](viewer::TCorvexVNCViewer& sender,
                                        const net::TlsPeerCertificate& certificate, bool& accept) {
        accept = CertificateAccepted(sender, certificate);
    };
    control.OnConnected = [this](auto&) {
        if (!recovery_->Connected()) {
            listener_->SessionUp(*this);
        }
        show();
    };
    // The window takes the remote desktop's size and cannot be made larger; the size may
    // change during the session. A size the window asked for is one it has had already: it
    // may have moved on since.
    control.OnFrameSize = [this](viewer::TCorvexVNCViewer& sender, int width, int height) {
        if (!sender.FrameSizeAsked()) {
            SetDesktopSize(width, height);
        }
    };
    control.OnDesktopResizable = [this](auto&) { DesktopFollows(); };
    control.OnHostName = [this](auto&, const std::string& name) {
        SetDesktopName(FromServerText(name));
    };
    control.OnConnectClose = [this](viewer::TCorvexVNCViewer& sender) {
        const bool byServer = sender.ClosedByServer();
        const std::uint16_t error = sender.CloseError();
        if (recovery_->Closed(byServer, error, std::exchange(serverReason_, {}))) {
            return;
        }
        close();
        listener_->SessionClosed(byServer, error);
    };
}

// The control goes with the view, after this window's own part: from then on it reports to
// nobody.
void TViewer_F::UnwireEvents() {
    view_->OnMenuRequest = nullptr;
    viewer::TCorvexVNCViewer& control = Viewer();
    control.OnStatus = nullptr;
    control.OnConnectError = nullptr;
    control.OnAuthFail = nullptr;
    control.OnPasswordNeeded = nullptr;
    control.OnCertificateCheck = nullptr;
    control.OnConnected = nullptr;
    control.OnFrameSize = nullptr;
    control.OnDesktopResizable = nullptr;
    control.OnHostName = nullptr;
    control.OnConnectClose = nullptr;
}

// A certificate that cannot be verified is decided on here as far as the store and the
// user's earlier answers allow. A question for the user ends the session (it is asked from
// Qt's loop, and the connection is made again if the user trusts the certificate), as does
// a certificate refused outright or one met again once a session was up.
bool TViewer_F::CertificateAccepted(viewer::TCorvexVNCViewer& control,
                                    const net::TlsPeerCertificate& certificate) {
    const QString host = QString::fromStdString(control.Server()).trimmed();
    const launch::CertificateStore store(launch::CertificateStore::DefaultFile());
    const launch::CertificateDecision decision =
        launch::DecideCertificate(store,
                                  {host.toStdString(), control.Port(),
                                   listener_->CertificateAcceptedOnce(host, control.Port()), true},
                                  certificate);
    if (decision.action == launch::CertificateAction::Accept) {
        return true;
    }
    const CertificateQuestion question{host, control.Port(), certificate,
                                       QString::fromStdString(decision.storedFingerprint)};
    if (decision.action == launch::CertificateAction::Refuse || recovery_->EverUp()) {
        recovery_->Failed(
            CertificateRefused(host, control.Port(), certificate, question.storedFingerprint));
        control.Disconnect();
        return false;
    }
    close();
    listener_->CertificateQuestioned(question);
    return false;
}

bool TViewer_F::event(QEvent* event) {
    const QEvent::Type type = event->type();
    if (listener_ != nullptr &&
        (type == QEvent::WindowActivate || type == QEvent::WindowDeactivate)) {
        listener_->WindowActivated(*this, type == QEvent::WindowActivate);
    }
    return QWidget::event(event);
}

} // namespace corvex::shell
