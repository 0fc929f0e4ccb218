#pragma once

#include "xservers/ChildProcess.h"

#include <memory>
#include <string>
#include <vector>

namespace corvex::bench {

// A viewer program under test, started on the local display and connected to a port on
// 127.0.0.1; it ends with the object.
class ViewerProcess {
public:
    // name: "corvex" (this project's program, from programPath) or "tigervnc".
    ViewerProcess(const std::string& name, const std::string& programPath,
                  const std::string& localDisplay, int port);

    bool Running();
    // Processor time (user and system) the program has used so far, in seconds.
    double CpuSeconds() const;

private:
    e2e::TempDir home_;
    std::unique_ptr<e2e::ChildProcess> process_;
};

} // namespace corvex::bench
