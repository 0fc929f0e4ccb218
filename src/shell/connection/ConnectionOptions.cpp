#include "shell/connection/ConnectionDialog.h"
#include "shell/options/OptionMapping.h"
#include "shell/viewer/SessionRecovery.h"
#include "shell/viewer/ViewerWidget.h"
#include "shell/viewer/ViewerWindow.h"

namespace corvex::shell {

void TForm1::LoadOptions(const viewer::TCorvexVNCViewer& control) {
    LoadOptionsInto(options_, control);
}

void TForm1::ApplyOptions(viewer::TCorvexVNCViewer& control) {
    ApplyOptionsFrom(options_, control);
}

// Before a connection: the choices stay in the dialog for the next "&Connect".
void TForm1::BitBtn3Click() {
    options_.chkShared()->setEnabled(true);
    options_.chkFullScreen()->setEnabled(true);
    options_.exec();
}

void TForm1::Options1Click() {
    const QPointer<TViewer_F> window = activeWindow_;
    if (!window) {
        return;
    }
    options_.chkFullScreen()->setEnabled(true);
    options_.chkShared()->setEnabled(false);
    options_.chkFullScreen()->setChecked(window->FullScreen());
    options_.chkShared()->setChecked(window->Viewer().ShareDesktop());
    options_.chkReconnect()->setChecked(window->Recovery().Automatic());
    options_.chkSmooth()->setChecked(window->View().SmoothScaling());
    LoadOptions(window->Viewer());
    // The session may end (and its window go) while the dialog is open.
    if (options_.exec() == QDialog::Accepted && window) {
        ApplyOptions(window->Viewer());
        window->Recovery().SetAutomatic(options_.chkReconnect()->isChecked());
        window->View().SetSmoothScaling(options_.chkSmooth()->isChecked());
    }
}

} // namespace corvex::shell
