#pragma once

#include "xservers/ChildProcess.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// What the end-to-end tests of the desktop program ask of the X displays around it.
namespace corvex::e2e {

// Waits for something outside this process (a window, a file, a server's screen), up to a
// generous limit; returns whether it came.
bool Eventually(const std::function<bool()>& condition);

// An X client run to its end on a display; its output, or nothing when it failed.
std::optional<std::string> RunOn(const std::string& display, std::vector<std::string> argv,
                                 const TempDir& dir);

// The visible windows of a display whose names match the pattern (xdotool's), by id.
std::vector<unsigned long> WindowsMatching(const std::string& display, const std::string& pattern,
                                           const TempDir& dir);

// The desktop program started on a display with these arguments, its settings in the folder,
// its output in the folder's viewer.log.
std::unique_ptr<ChildProcess> StartViewer(const std::string& display, const TempDir& dir,
                                          const std::vector<std::string>& arguments = {});

} // namespace corvex::e2e
