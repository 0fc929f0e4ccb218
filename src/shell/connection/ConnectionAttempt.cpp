/*
 * Tracks the one connection attempt the dialog runs. StartAttempt records the attempt's window and
 * "host:port", logs a line and arms the single-shot connect timer. EndAttempt clears the window,
 * which makes Connecting() false, and stops the timer. A stop by the user or by the timer logs a
 * line and closes the attempt's window.
 */
#include "shell/common/MessageBox.h"
#include "shell/connection/ConnectionDialog.h"
#include "shell/viewer/ViewerWindow.h"

#include <QCoreApplication>

namespace corvex::shell {

void TForm1::StartAttempt(TViewer_F& window, const QString& target) {
    attempt_ = &window;
    attemptTarget_ = target;
    AddStatus(QStringLiteral("Connecting to ") + target);
    // Starting an already running timer restarts it, so a restarted attempt gets the full timeout
    // again.
    connectTimer_.start(connectTimeout_);
}

// When its session is up or its window closes.
void TForm1::EndAttempt() {
    attempt_.clear();
    connectTimer_.stop();
}

void TForm1::StopConnecting() {
    if (!Connecting()) {
        return;
    }
    AddStatus(QStringLiteral("Stopped connecting to ") + attemptTarget_);
    attempt_->close();
}

void TForm1::ConnectTimedOut() {
    if (!Connecting()) {
        return;
    }
    // The timeout shows in seconds: 15000 ms reads 15 and 2500 ms reads 2.5.
    const QString text = QStringLiteral("Gave up connecting to %1: no answer within %2 s")
                             .arg(attemptTarget_)
                             .arg(static_cast<double>(connectTimeout_.count()) / 1000.0);
    AddStatus(text);
    attempt_->close();
    ShowMessage({this, QCoreApplication::applicationName(), text, MessageIcon::None});
}

} // namespace corvex::shell
