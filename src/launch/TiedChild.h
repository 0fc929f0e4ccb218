#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace corvex::launch {

// Runs argv[0] (a path, or a name looked up in PATH) with argv, its standard input and output
// on stream, and the signals the program may have blocked or ignored set back. The child
// gets SIGTERM when the thread that started it ends, so when the program ends, also by a
// signal that no handler sees: start it from the thread that runs until the program's end.
// Returns its pid, or -1 with error set to why it could not run.
pid_t StartTiedChild(const std::vector<std::string>& argv, int stream, int& error);

} // namespace corvex::launch
