#include "shell/common/MessageBox.h"
#include "shell/common/TextConversion.h"
#include "shell/connection/ConnectionDialog.h"
#include "shell/connection/ConnectionFields.h"
#include "shell/connection/RecentServerCompletion.h"
#include "shell/viewer/ViewerWidget.h"
#include "shell/viewer/ViewerWindow.h"
#include "viewer/CorvexVNCViewer.h"

#include <QCoreApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QTimer>
#include <algorithm>

namespace corvex::shell {

TViewer_F* TForm1::HostWindow(const viewer::TCorvexVNCViewer& control) const {
    const auto hosting = std::find_if(windows_.begin(), windows_.end(),
                                      [&control](const QPointer<TViewer_F>& window) {
                                          return window && &window->Viewer() == &control;
                                      });
    return hosting != windows_.end() ? hosting->data() : nullptr;
}

void TForm1::WireEvents(TViewer_F& window) {
    window.View().OnMenuRequest = [this](QPoint at) { ShowSystemMenu(at); };
    viewer::TCorvexVNCViewer& control = window.Viewer();
    control.OnAuthFail = [this](viewer::TCorvexVNCViewer& sender) { VNCViewerAuthFail(sender); };
    control.OnPasswordNeeded = [this](viewer::TCorvexVNCViewer& sender) {
        VNCViewerPasswordNeeded(sender);
    };
    control.OnConnectError = [this](viewer::TCorvexVNCViewer& sender, std::string text) {
        VNCViewerConnectError(sender, text);
    };
    control.OnConnectClose = [this](viewer::TCorvexVNCViewer& sender) {
        VNCViewerConnectClose(sender);
    };
    control.OnConnected = [this](viewer::TCorvexVNCViewer& sender) { VNCViewerConnected(sender); };
    control.OnFrameSize = [this](viewer::TCorvexVNCViewer& sender, int width, int height) {
        VNCViewerFrameSize(sender, width, height);
    };
    control.OnHostName = [this](viewer::TCorvexVNCViewer& sender, std::string name) {
        VNCViewerHostName(sender, name);
    };
    control.OnStatus = [this](viewer::TCorvexVNCViewer& sender, std::string text) {
        VNCViewerStatus(sender, text);
    };
}

void TForm1::VNCViewerStatus(viewer::TCorvexVNCViewer&, const std::string& text) {
    AddStatus(FromServerText(text));
}

void TForm1::VNCViewerConnectError(viewer::TCorvexVNCViewer& sender, const std::string& text) {
    AddStatus(FromServerText(text));
    CloseViewerWindow(HostWindow(sender));
}

// The modal message runs from Qt's own loop, after the control's socket event has returned.
void TForm1::VNCViewerAuthFail(viewer::TCorvexVNCViewer& sender) {
    QTimer::singleShot(0, this, [this, window = QPointer<TViewer_F>(HostWindow(sender))] {
        ShowMessage({this, QCoreApplication::applicationName(), QStringLiteral("Auth fail!"),
                     MessageIcon::None});
        CloseViewerWindow(window);
    });
}

// The password field was left empty and the server wants one. This session ends before it
// answers, and the password is asked for from Qt's own loop; given, it fills the field and
// the connection is made again with it.
void TForm1::VNCViewerPasswordNeeded(viewer::TCorvexVNCViewer& sender) {
    AddStatus(QStringLiteral("The server asks for a password"));
    sender.Disconnect();
    CloseViewerWindow(HostWindow(sender));
    QTimer::singleShot(0, this, [this] {
        bool accepted = false;
        const QString password =
            QInputDialog::getText(this, QCoreApplication::applicationName(),
                                  QStringLiteral("Password:"), QLineEdit::Password, {}, &accepted);
        if (accepted && !password.isEmpty()) {
            edit3_->setText(password);
            BitBtn1Click();
        }
    });
}

// A close the server made is told in a line and a message; one the user asked for is not.
void TForm1::VNCViewerConnectClose(viewer::TCorvexVNCViewer& sender) {
    const bool byServer = sender.ClosedByServer();
    const std::uint16_t error = sender.CloseError();
    CloseViewerWindow(HostWindow(sender));
    show();
    if (byServer) {
        const QString text = ServerClosedText(error);
        AddStatus(text);
        QTimer::singleShot(0, this, [this, text] {
            ShowMessage({this, QCoreApplication::applicationName(), text, MessageIcon::None});
        });
    }
}

void TForm1::VNCViewerConnected(viewer::TCorvexVNCViewer& sender) {
    if (attempt_ && HostWindow(sender) == attempt_) {
        recentServers_->Remember(attemptChoice_);
    }
    if (viewerWindow_ == attempt_) {
        EndAttempt();
    }
    if (viewerWindow_) {
        hide();
        viewerWindow_->show();
    }
}

// The window takes the remote desktop's size and cannot be made larger; the size may change
// during the session.
void TForm1::VNCViewerFrameSize(viewer::TCorvexVNCViewer&, int width, int height) {
    if (viewerWindow_) {
        viewerWindow_->SetDesktopSize(width, height);
    }
}

void TForm1::VNCViewerHostName(viewer::TCorvexVNCViewer&, const std::string& name) {
    if (viewerWindow_) {
        viewerWindow_->setWindowTitle(FromServerText(name));
    }
}

} // namespace corvex::shell
