#pragma once

#include "viewer/CorvexVNCViewer.h"

#include <optional>
#include <string>

namespace corvex::probe {

struct ProbeOptions {
    viewer::TVNCCodec codec = viewer::vncHextile;
    bool eightBit = false;
    // Off: the server draws its pointer into the frame.
    bool localCursor = true;
    bool shared = false;
    std::string passwordFile;
    int updates = 1;
    int timeoutSeconds = 10;
    std::string out;
    std::string host;
    int port = 0;
    bool stats = false;
};

// Parses the command line; on a mistake returns nothing and sets error.
std::optional<ProbeOptions> ParseProbeOptions(int argc, char** argv, std::string& error);

// The password: the first line of the password file if one is given, else the environment
// variable VNC_PASSWORD, else empty. Returns nothing when the file cannot be read.
std::optional<std::string> ReadPassword(const ProbeOptions& options);

extern const char* const ProbeUsage;

} // namespace corvex::probe
