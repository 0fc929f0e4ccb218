#include "shell/common/MessageBox.h"
#include "shell/common/PasswordPrompt.h"
#include "shell/connection/ConnectionDialog.h"
#include "shell/connection/ConnectionFields.h"
#include "shell/connection/RecentServerCompletion.h"
#include "shell/viewer/SessionFailure.h"
#include "shell/viewer/SessionRecovery.h"
#include "shell/viewer/ViewerWindow.h"
#include "viewer/CorvexVNCViewer.h"

#include <QCoreApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QTimer>

namespace corvex::shell {

// The server of a running attempt is remembered once its session is up.
void TForm1::SessionUp(TViewer_F& window) {
    if (&window == attempt_) {
        recentServers_->Remember(attemptChoice_);
        EndAttempt();
    }
    hide();
}

void TForm1::WindowClosing(TViewer_F& window) {
    if (&window == attempt_) {
        EndAttempt();
    }
}

// A close the server made is told in a line (its window says the rest); after one the user
// asked for, the dialog comes back.
void TForm1::SessionClosed(bool byServer, std::uint16_t error) {
    if (byServer) {
        AddStatus(ServerClosedText(error));
    } else {
        show();
    }
}

// The modal message runs from Qt's own loop, after the control's socket event has returned.
// The window waits, hidden, for the answer: it tries again with its own settings or closes.
void TForm1::AttemptFailed(TViewer_F& window, const SessionFailure& failure) {
    if (&window == attempt_) {
        EndAttempt();
    }
    QTimer::singleShot(0, this, [this, window = QPointer<TViewer_F>(&window), failure] {
        const bool again = ShowMessage(
            {this, QCoreApplication::applicationName(), failure.text, MessageIcon::None,
             failure.remedy == SessionFailure::Remedy::None ? QString()
                                                            : QStringLiteral("Try again")});
        if (!window) {
            return;
        }
        if (again) {
            window->Recovery().Retry();
        } else {
            window->close();
        }
    });
}

void TForm1::AttemptRestarted(TViewer_F& window) {
    const viewer::TCorvexVNCViewer& control = window.Viewer();
    StartAttempt(window, QString::fromStdString(control.Server()).trimmed() + QLatin1Char(':') +
                             QString::number(control.Port()));
}

// The password field was left empty and the server wants one. The password is asked for from
// Qt's own loop; given, it fills the field and the connection is made again with it.
void TForm1::PasswordWanted() {
    AddStatus(QStringLiteral("The server asks for a password"));
    QTimer::singleShot(0, this, [this, server = attemptTarget_] {
        const std::unique_ptr<QInputDialog> prompt = PasswordPrompt(this, server);
        if (prompt->exec() == QDialog::Accepted && !prompt->textValue().isEmpty()) {
            edit3_->setText(prompt->textValue());
            BitBtn1Click();
        }
    });
}

void TForm1::WindowActivated(TViewer_F& window, bool active) {
    if (active) {
        activeWindow_ = &window;
    } else if (&window == activeWindow_) {
        activeWindow_.clear();
    }
}

} // namespace corvex::shell
