#include "qt/TestApplication.h"

#include <QByteArray>

// The shell tests drive real windows on Qt's offscreen platform, with the network loop
// running inside Qt's loop as in the program.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    return corvex::shell::test::RunTestsInApplication(argc, argv);
}
