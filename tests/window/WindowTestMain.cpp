#include "ManagedDisplay.h"
#include "PrivateSettingsFolder.h"
#include "net/loop/EventLoop.h"
#include "shell/common/ApplicationTitle.h"
#include "shell/common/EventLoopBridge.h"

#include <QApplication>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>

// The D-Bus library Qt loads keeps a buffer to the end.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}

// The window tests drive real windows on an X display of their own under openbox, with the
// network loop running inside Qt's loop as in the program.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) {
        return RUN_ALL_TESTS();
    }
    // A busy machine may be slow to start the server or the manager: a second try.
    auto display = std::make_unique<corvex::shell::test::ManagedDisplay>(1024, 768);
    if (!display->Running()) {
        display = std::make_unique<corvex::shell::test::ManagedDisplay>(1024, 768);
    }
    if (!display->Running()) {
        std::fprintf(stderr, "no X display under openbox (Xvfb, openbox and xprop are needed; "
                             "scripts/setup.sh installs them)\n");
        return 1;
    }
    qputenv("DISPLAY", QByteArray::fromStdString(display->Name()));
    qputenv("QT_QPA_PLATFORM", "xcb");
    const corvex::shell::test::PrivateSettingsFolder settingsFolder;
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QLatin1String(corvex::shell::OrganisationName));
    QApplication::setApplicationName(QLatin1String(corvex::shell::ApplicationTitle));
    QApplication::setQuitOnLastWindowClosed(false);
    corvex::shell::EventLoopBridge bridge(corvex::net::EventLoop::Current());
    ::testing::UnitTest::GetInstance()->listeners().Append(
        new corvex::shell::test::FreshSettingsForEachTest);
    return RUN_ALL_TESTS();
}
