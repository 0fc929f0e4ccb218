#include "shell/common/MessageBox.h"
#include "shell/connection/ConnectionDialog.h"
#include "shell/connection/ConnectionFields.h"
#include "shell/connection/PasswordPrompt.h"
#include "shell/connection/RecentServerCompletion.h"
#include "shell/viewer/ViewerWindow.h"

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

// A close the server made is told in a line and a message; one the user asked for is not.
void TForm1::SessionClosed(bool byServer, std::uint16_t error) {
    show();
    if (byServer) {
        const QString text = ServerClosedText(error);
        AddStatus(text);
        QTimer::singleShot(0, this, [this, text] {
            ShowMessage({this, QCoreApplication::applicationName(), text, MessageIcon::None});
        });
    }
}

// The modal message runs from Qt's own loop, after the control's socket event has returned.
void TForm1::AuthFailed(TViewer_F& window) {
    QTimer::singleShot(0, this, [this, window = QPointer<TViewer_F>(&window)] {
        ShowMessage({this, QCoreApplication::applicationName(), QStringLiteral("Auth fail!"),
                     MessageIcon::None});
        if (window) {
            window->close();
        }
    });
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
