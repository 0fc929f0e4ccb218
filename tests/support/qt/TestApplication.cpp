/*
 * Builds the environment every test runs in, in a fixed order: the private settings folder, then
 * the application with the program's names and icon, the network bridge, and finally Google Test.
 */
#include "qt/TestApplication.h"

#include "net/loop/EventLoop.h"
#include "qt/PrivateSettingsFolder.h"
#include "shell/common/ApplicationTitle.h"
#include "shell/common/EventLoopBridge.h"
#include "shell/common/ProgramIcon.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace corvex::shell::test {

int RunTestsInApplication(int& argc, char** argv) {
    const PrivateSettingsFolder settingsFolder;
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QLatin1String(OrganisationName));
    QApplication::setApplicationName(QLatin1String(ApplicationTitle));
    QApplication::setWindowIcon(ProgramIcon());
    // Keeps the application from quitting when a test closes its last window.
    QApplication::setQuitOnLastWindowClosed(false);
    EventLoopBridge bridge(net::EventLoop::Current());
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshSettingsForEachTest);
    return RUN_ALL_TESTS();
}

} // namespace corvex::shell::test
