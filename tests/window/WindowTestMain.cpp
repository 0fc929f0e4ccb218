/*
 * Runs the window tests on a managed X display of their own.
 */
#include "WindowTestRun.h"

int main(int argc, char** argv) {
    return corvex::shell::test::RunOnManagedDisplay(argc, argv);
}
