#include "side/ViewerProcess.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>

namespace corvex::bench {

ViewerProcess::ViewerProcess(const std::string& name, const std::string& programPath,
                             const std::string& localDisplay, int port) {
    const std::string address = "127.0.0.1::" + std::to_string(port);
    // HOME and XDG_CONFIG_HOME point into a fresh temporary directory, so no existing viewer
    // settings are read.
    std::vector<std::string> argv = {"env",
                                     "-u",
                                     "QT_QPA_PLATFORM",
                                     "DISPLAY=" + localDisplay,
                                     "HOME=" + home_.Path(""),
                                     "XDG_CONFIG_HOME=" + home_.Path("config")};
    if (name == "tigervnc") {
        // For tigervnc, the program is found through PATH, and programPath is not used.
        argv.insert(argv.end(), {"xtigervncviewer", address});
    } else {
        argv.insert(argv.end(), {programPath, address});
    }
    process_ = std::make_unique<e2e::ChildProcess>(argv, std::vector<std::string>{},
                                                   home_.Path("viewer.log"));
}

bool ViewerProcess::Running() {
    // Running only if the process started and Poll has no exit result yet.
    return process_->Started() && !process_->Poll().has_value();
}

double ViewerProcess::CpuSeconds() const {
    std::ifstream file("/proc/" + std::to_string(process_->Pid()) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    // The fields after the program's name, which is in parentheses and may hold spaces.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    // Fields 14 and 15 are user and system time in clock ticks; the loop stops after field 15.
    for (int i = 3; fields >> field && i <= 15; ++i)
        if (i == 14 || i == 15)
            ticks += std::stod(field);
    // For example, 250 ticks at 100 ticks per second give 2.5 s.
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

} // namespace corvex::bench
