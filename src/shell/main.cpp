#include "launch/PasswordFile.h"
#include "launch/Version.h"
#include "launch/ViewerArguments.h"
#include "net/loop/EventLoop.h"
#include "shell/common/ApplicationTitle.h"
#include "shell/common/EventLoopBridge.h"
#include "shell/common/ProgramIcon.h"
#include "shell/connection/CommandLineConnect.h"
#include "shell/connection/ConnectionDialog.h"
#include "shell/options/OptionsDialog.h"
#include "viewer/ReverseListener.h"

#include <QApplication>
#include <iostream>

namespace {

constexpr char ProgramName[] = "corvex-viewer";

} // namespace

int main(int argc, char** argv) {
    using namespace corvex;
    using namespace corvex::shell;
    // The command line is read before any window system is reached, so --help, --version
    // and mistakes need no display.
    const auto parsed = launch::ParseViewerArguments(argc, argv);
    if (!parsed.value) {
        return launch::ReportArgumentError(ProgramName, parsed.error);
    }
    const launch::ViewerArguments& arguments = *parsed.value;
    if (arguments.help) {
        std::cout << launch::ViewerUsage();
        return 0;
    }
    if (arguments.version) {
        std::cout << ProgramName << " " << launch::Version << "\n";
        return 0;
    }
    launch::SecretText password;
    if (!arguments.connection.passwdFile.empty()) {
        auto read = launch::ReadVncPasswordFile(arguments.connection.passwdFile);
        if (!read.value) {
            std::cerr << ProgramName << ": " << read.error << "\n";
            return 2;
        }
        password = std::move(*read.value);
    }

    // Listening starts before any window system is reached, so a port in use needs no display.
    std::unique_ptr<viewer::ReverseListener> listener;
    if (arguments.listenPort) {
        listener = std::make_unique<viewer::ReverseListener>();
        if (const auto failure = listener->Listen(*arguments.listenPort)) {
            std::cerr << ProgramName << ": " << *failure << "\n";
            return 1;
        }
    }

    // Every argument is the viewer's: Qt is given none.
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    QApplication::setOrganizationName(QLatin1String(OrganisationName));
    QApplication::setApplicationName(QLatin1String(ApplicationTitle));
    QApplication::setWindowIcon(ProgramIcon());
    // The connection dialog decides when the program ends: closed while no viewer window is
    // open (it only hides while one is).
    QApplication::setQuitOnLastWindowClosed(false);
    EventLoopBridge bridge(net::EventLoop::Current());

    TOption_F options;
    TForm1 form(options);
    if (listener) {
        form.ListenWith(std::move(listener));
    } else {
        form.show();
    }
    const CommandLineConnect start(form, options, arguments, password.Text());
    password = launch::SecretText();
    return QApplication::exec();
}
