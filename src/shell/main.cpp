#include "net/loop/EventLoop.h"
#include "shell/common/ApplicationTitle.h"
#include "shell/common/EventLoopBridge.h"
#include "shell/connection/ConnectionDialog.h"
#include "shell/options/OptionsDialog.h"

#include <QApplication>

int main(int argc, char** argv) {
    using namespace corvex::shell;
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QLatin1String(OrganisationName));
    QApplication::setApplicationName(QLatin1String(ApplicationTitle));
    // Closing the connection dialog ends the program, whatever other windows are open.
    QApplication::setQuitOnLastWindowClosed(false);
    EventLoopBridge bridge(corvex::net::EventLoop::Current());

    TOption_F options;
    TForm1 form(options);
    form.show();
    return QApplication::exec();
}
