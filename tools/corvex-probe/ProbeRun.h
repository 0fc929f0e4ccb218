#pragma once

#include "ProbeOptions.h"
#include "launch/ProxySettings.h"
#include "net/base/UniqueFd.h"

#include <optional>
#include <string>

namespace corvex::probe {

// Connects, waits for the updates, writes the frame. Returns the process exit code: 0 on
// success, 1 on a connection error, a failed logon, a closed session or the timeout (the
// reason has been printed to standard error). With a proxy, the connection goes through it;
// with a tunnel, the session runs over that connection.
int RunProbe(const ProbeOptions& options, const std::string& password,
             const std::optional<launch::ProxySettings>& proxy, net::UniqueFd tunnel);

} // namespace corvex::probe
