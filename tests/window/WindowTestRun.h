#pragma once

namespace corvex::shell::test {

// Runs the tests given on the command line with real windows on an X display of their own
// under openbox, with the network loop running inside Qt's loop as in the program.
int RunOnManagedDisplay(int argc, char** argv);

} // namespace corvex::shell::test
