#pragma once

#include "xservers/ChildProcess.h"
#include "xservers/XvncServer.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvex::e2e {

// Puts a coloured window on the display and waits until the screen shows it and holds still.
std::unique_ptr<ChildProcess> ShowColouredWindow(const VncTestServer& server, const TempDir& dir,
                                                 const std::string& geometry,
                                                 const std::string& background,
                                                 const std::string& foreground);

struct ProbeRun {
    std::optional<int> exitCode;
    std::string log;
};

// Environment entries that give a program a home and configuration folder of its own in dir,
// so that nothing it stores outlives the test or reaches the user's.
std::vector<std::string> PrivateHome(const TempDir& dir);

// Runs corvex-probe with these arguments to its end; its output goes to probe.log in dir.
ProbeRun RunProbe(const TempDir& dir, std::vector<std::string> args,
                  const std::vector<std::string>& env = {});

} // namespace corvex::e2e
