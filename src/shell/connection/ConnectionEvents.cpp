#include "shell/common/MessageBox.h"
#include "shell/common/TextConversion.h"
#include "shell/connection/ConnectionDialog.h"
#include "shell/viewer/ViewerWidget.h"
#include "shell/viewer/ViewerWindow.h"
#include "viewer/CorvexVNCViewer.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace corvex::shell {
namespace {

void CloseWindow(TViewer_F* window) {
    if (window != nullptr) {
        window->close();
    }
}

} // namespace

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
    CloseWindow(HostWindow(sender));
}

// The modal message runs from Qt's own loop, after the control's socket event has returned.
void TForm1::VNCViewerAuthFail(viewer::TCorvexVNCViewer& sender) {
    QTimer::singleShot(0, this, [this, window = QPointer<TViewer_F>(HostWindow(sender))] {
        ShowMessage({this, QCoreApplication::applicationName(), QStringLiteral("Auth fail!"),
                     MessageIcon::None});
        if (window) {
            window->close();
        }
    });
}

void TForm1::VNCViewerConnectClose(viewer::TCorvexVNCViewer& sender) {
    CloseWindow(HostWindow(sender));
    show();
}

void TForm1::VNCViewerConnected(viewer::TCorvexVNCViewer&) {
    if (viewerWindow_) {
        hide();
        viewerWindow_->show();
    }
}

// The window takes the remote desktop's size and cannot be made larger. The size may change
// during the session: the bound of the old size is lifted first.
void TForm1::VNCViewerFrameSize(viewer::TCorvexVNCViewer&, int width, int height) {
    if (viewerWindow_) {
        viewerWindow_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        viewerWindow_->resize(width, height);
        viewerWindow_->setMaximumSize(viewerWindow_->size());
    }
}

void TForm1::VNCViewerHostName(viewer::TCorvexVNCViewer&, const std::string& name) {
    if (viewerWindow_) {
        viewerWindow_->setWindowTitle(FromServerText(name));
    }
}

} // namespace corvex::shell
