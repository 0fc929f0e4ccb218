#include "WindowTestRun.h"

#include <QtGlobal>

// These windows are on a screen with a device pixel ratio of 2.
int main(int argc, char** argv) {
    qputenv("QT_SCALE_FACTOR", "2");
    return corvex::shell::test::RunOnManagedDisplay(argc, argv);
}
