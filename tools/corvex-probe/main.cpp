#include "ProbeOptions.h"
#include "ProbeRun.h"

#include <iostream>

// corvex-probe: logs on to a VNC server with the viewer control, without any window, waits
// for a number of frame buffer updates and saves the frame as a PPM image.
int main(int argc, char** argv) {
    std::string error;
    const auto options = corvex::probe::ParseProbeOptions(argc, argv, error);
    if (!options) {
        std::cerr << "corvex-probe: " << error << "\n" << corvex::probe::ProbeUsage;
        return 2;
    }
    const auto password = corvex::probe::ReadPassword(*options);
    if (!password) {
        std::cerr << "corvex-probe: cannot read the password file\n";
        return 1;
    }
    return corvex::probe::RunProbe(*options, *password);
}
