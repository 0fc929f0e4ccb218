/*
 * Scans /proc/self/status line by line, taking the kB values on the VmRSS and VmHWM lines. If the
 * file cannot be opened, the first getline fails and both fields stay -1.
 */
#include "ResidentMemory.h"

#include <fstream>
#include <sstream>
#include <string>

namespace corvex::probe {

ResidentMemory ReadResidentMemory() {
    ResidentMemory memory;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        std::istringstream fields(line);
        std::string key;
        long kb = -1;
        fields >> key >> kb;
        if (key == "VmRSS:")
            memory.currentKb = kb;
        else if (key == "VmHWM:")
            memory.peakKb = kb;
    }
    return memory;
}

} // namespace corvex::probe
