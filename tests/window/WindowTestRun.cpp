#include "WindowTestRun.h"

#include "ManagedDisplay.h"
#include "qt/TestApplication.h"

#include <QByteArray>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>

// The D-Bus library Qt loads keeps a buffer to the end.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}

namespace corvex::shell::test {

int RunOnManagedDisplay(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) {
        return RUN_ALL_TESTS();
    }
    // A busy machine may be slow to start the server or the manager: a second try.
    auto display = std::make_unique<ManagedDisplay>(1024, 768);
    if (!display->Running()) {
        display = std::make_unique<ManagedDisplay>(1024, 768);
    }
    if (!display->Running()) {
        std::fprintf(stderr, "no X display under openbox (Xvfb, openbox and xprop are needed; "
                             "scripts/setup.sh installs them)\n");
        return 1;
    }
    qputenv("DISPLAY", QByteArray::fromStdString(display->Name()));
    qputenv("QT_QPA_PLATFORM", "xcb");
    return RunTestsInApplication(argc, argv);
}

} // namespace corvex::shell::test
