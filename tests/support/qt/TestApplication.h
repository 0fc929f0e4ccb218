#pragma once

namespace corvex::shell::test {

// Runs the tests in a QApplication named and set up as the program's, with the network loop
// running inside Qt's loop, the user's settings in a private folder and emptied before each
// test. The platform (offscreen or a display) is chosen before.
int RunTestsInApplication(int& argc, char** argv);

} // namespace corvex::shell::test
