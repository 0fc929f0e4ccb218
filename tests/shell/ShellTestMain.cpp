#include "PrivateSettingsFolder.h"
#include "net/loop/EventLoop.h"
#include "shell/common/ApplicationTitle.h"
#include "shell/common/EventLoopBridge.h"

#include <QApplication>
#include <gtest/gtest.h>

// The shell tests drive real windows on Qt's offscreen platform, with the network loop
// running inside Qt's loop as in the program.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    const corvex::shell::test::PrivateSettingsFolder settingsFolder;
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QLatin1String(corvex::shell::OrganisationName));
    QApplication::setApplicationName(QLatin1String(corvex::shell::ApplicationTitle));
    QApplication::setQuitOnLastWindowClosed(false);
    corvex::shell::EventLoopBridge bridge(corvex::net::EventLoop::Current());
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(
        new corvex::shell::test::FreshSettingsForEachTest);
    return RUN_ALL_TESTS();
}
