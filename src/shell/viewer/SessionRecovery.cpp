/*
 * Follows one window's session through three phases, Connecting, Up and Ended, and decides what
 * each close or failure leads to. Closed turns a close into a SessionFailure for Failed. Failed
 * hands a failure before the first session to the listener; after one, it either schedules Retry
 * through the clock and backoff or shows the ended banner. The banner's buttons and the timer
 * drive Retry and Cancel, and once WindowClosing has run, Closed, Failed and Retry return at once.
 */
#include "shell/viewer/SessionRecovery.h"

#include "shell/common/PasswordPrompt.h"
#include "shell/common/TextConversion.h"
#include "shell/viewer/SessionEndedBanner.h"
#include "shell/viewer/SessionListener.h"
#include "shell/viewer/ViewerWidget.h"
#include "shell/viewer/ViewerWindow.h"
#include "viewer/CorvexVNCViewer.h"

#include <QCoreApplication>
#include <QInputDialog>
#include <QLineEdit>

namespace corvex::shell {

// The single-shot timer is the default clock: start(wait) arms it, and its timeout calls Retry,
// which does nothing unless the phase is still Ended.
SessionRecovery::SessionRecovery(TViewer_F& window, SessionListener& listener)
    : QObject(&window), window_(window), listener_(listener),
      banner_(new SessionEndedBanner(window)) {
    retryTimer_.setSingleShot(true);
    connect(&retryTimer_, &QTimer::timeout, this, [this] { Retry(); });
    clock_ = [this](std::chrono::seconds wait) { retryTimer_.start(wait); };
}

QString SessionRecovery::Server() const {
    const viewer::TCorvexVNCViewer& control = window_.Viewer();
    return ServerText(QString::fromStdString(control.Server()), control.Port());
}

// False for the first session, true for each later one, and only a later one hides the banner.
// Resetting the backoff and cancelled_ makes the next loss start automatic attempts afresh.
bool SessionRecovery::Connected() {
    const bool again = everUp_;
    everUp_ = true;
    phase_ = Phase::Up;
    cancelled_ = false;
    backoff_.Reset();
    if (again) {
        banner_->hide();
        window_.View().setFocus();
    }
    return again;
}

// The checks run in order: a closing window is left alone, the close after Failed is swallowed,
// and a server's reason wins over the socket error while connecting.
bool SessionRecovery::Closed(bool byServer, std::uint16_t error, const QString& serverReason) {
    if (closing_) {
        return false;
    }
    // The close that follows a failure already told.
    if (phase_ == Phase::Ended) {
        return true;
    }
    const viewer::TCorvexVNCViewer& control = window_.Viewer();
    const QString host = QString::fromStdString(control.Server());
    if (phase_ == Phase::Connecting && !serverReason.isEmpty()) {
        Failed(LogOnRefused(host, control.Port(), serverReason));
        return true;
    }
    if (byServer) {
        if (phase_ == Phase::Up && !reconnectable_) {
            // A session that cannot be reconnected returns false here, so its window closes.
            return false;
        }
        listener_.SessionClosed(true, error);
        if (phase_ == Phase::Up) {
            // The last picture, while the control still has it.
            banner_->SetPicture(window_.View().grab());
            Failed(SessionLost(host, control.Port(), FromServerText(control.HostName()), error));
        } else {
            Failed(SessionRefused(host, control.Port(), error));
        }
        return true;
    }
    // The control gave up on the stream (its reason is in the status lines).
    if (everUp_ && phase_ == Phase::Connecting) {
        // A close made on this side has no socket error, so 0 goes with it.
        Failed(SessionRefused(host, control.Port(), 0));
        return true;
    }
    return false;
}

void SessionRecovery::Failed(SessionFailure failure) {
    if (closing_) {
        return;
    }
    // Ended is set first, so the close the control reports after this failure stops early in
    // Closed.
    phase_ = Phase::Ended;
    failure_ = std::move(failure);
    if (!everUp_) {
        listener_.AttemptFailed(window_, failure_);
        return;
    }
    // A refused password is never retried automatically: the banner offers Try again, and Retry
    // asks for a new one.
    if (automatic_ && !cancelled_ && failure_.remedy != SessionFailure::Remedy::NewPassword) {
        ScheduleRetry();
        return;
    }
    ShowEnded(failure_.text);
}

void SessionRecovery::ScheduleRetry() {
    const std::chrono::seconds wait = backoff_.Next();
    banner_->OnPrimary = [this] { Retry(); };
    banner_->OnSecondary = [this] { Cancel(); };
    banner_->Show(QStringLiteral("%1\nReconnecting in %2 s (attempt %3)")
                      .arg(failure_.text)
                      .arg(wait.count())
                      .arg(backoff_.Attempts()),
                  QStringLiteral("Reconnect now"), QStringLiteral("Cancel"));
    clock_(wait);
}

void SessionRecovery::ShowEnded(const QString& text) {
    banner_->OnPrimary = [this] { Retry(); };
    banner_->OnSecondary = [this] { window_.close(); };
    banner_->Show(text,
                  failure_.remedy == SessionFailure::Remedy::NewPassword
                      ? QStringLiteral("Try again")
                      : QStringLiteral("Reconnect"),
                  QStringLiteral("Close"));
}

void SessionRecovery::WindowClosing() {
    closing_ = true;
    retryTimer_.stop();
    // The session had already ended: the window was all that was left of it.
    if (everUp_ && phase_ == Phase::Ended) {
        listener_.SessionClosed(false, 0);
    }
}

void SessionRecovery::Retry() {
    // A late timeout or a second click is ignored: only an ended session in a window that is not
    // closing is tried again.
    if (phase_ != Phase::Ended || closing_) {
        return;
    }
    retryTimer_.stop();
    // Declining the prompt, or leaving it empty, closes a window that never had a session; one
    // that had keeps its banner.
    if (failure_.remedy == SessionFailure::Remedy::NewPassword && !AskPassword()) {
        if (!everUp_) {
            window_.close();
        }
        return;
    }
    // Connecting is set before Connect, so Closed reads a close during the attempt as a failed
    // attempt.
    phase_ = Phase::Connecting;
    if (everUp_) {
        banner_->OnSecondary = [this] { Cancel(); };
        banner_->Show(QStringLiteral("Reconnecting to %1 ...").arg(Server()), {},
                      QStringLiteral("Cancel"));
    } else {
        listener_.AttemptRestarted(window_);
    }
    window_.Viewer().Connect();
}

void SessionRecovery::Cancel() {
    retryTimer_.stop();
    cancelled_ = true;
    const bool connecting = phase_ == Phase::Connecting;
    // Ended is set before Disconnect, so a Closed reported for this disconnect stops at its Ended
    // check.
    phase_ = Phase::Ended;
    if (connecting) {
        window_.Viewer().Disconnect();
    }
    ShowEnded(QStringLiteral("%1\nStopped reconnecting to %2.").arg(failure_.text, Server()));
}

// Asked over the window once it has shown a session, else on its own; the password goes to
// the control only.
bool SessionRecovery::AskPassword() {
    const std::unique_ptr<QInputDialog> prompt =
        PasswordPrompt(everUp_ ? &window_ : nullptr, Server());
    if (prompt->exec() != QDialog::Accepted || prompt->textValue().isEmpty()) {
        return false;
    }
    window_.Viewer().SetPassword(prompt->textValue().toStdString());
    return true;
}

} // namespace corvex::shell
