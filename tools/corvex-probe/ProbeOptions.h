#pragma once

#include "launch/ConnectionOptions.h"

#include <optional>
#include <string>

namespace corvex::probe {

struct ProbeOptions {
    launch::ConnectionOptions connection;
    std::string passwordFile; // --password-file: the password in plain text
    // Off: the server draws its pointer into the frame.
    bool localCursor = true;
    int updates = 1;
    int timeoutSeconds = 10;
    std::string out;
    // The SHA-256 fingerprint of a server certificate accepted although it cannot be verified.
    std::string x509Fingerprint;
    bool stats = false;
    bool help = false;
};

// Parses the command line; on a mistake returns nothing and sets error.
std::optional<ProbeOptions> ParseProbeOptions(int argc, char** argv, std::string& error);

// The password: from the vncpasswd file (--passwd), else the first line of the password file
// (--password-file), else the environment variable VNC_PASSWORD, else empty. Returns nothing
// when a file cannot be read, and then sets error.
std::optional<std::string> ReadPassword(const ProbeOptions& options, std::string& error);

std::string ProbeUsage();

} // namespace corvex::probe
