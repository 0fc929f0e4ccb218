#pragma once

#include "launch/ConnectionOptions.h"

namespace corvex::launch {

// The port a viewer listens on for servers that connect to it, unless told otherwise.
inline constexpr int DefaultListenPort = 5500;

// corvex-viewer's command line: [OPTIONS] [SERVER], or [OPTIONS] --listen [PORT].
struct ViewerArguments {
    ConnectionOptions connection;
    std::optional<int> listenPort; // --listen: wait for servers to connect on this port
    bool viewOnly = false;
    bool fullScreen = false;
    bool stretch = false;
    bool reconnect = false;
    bool help = false;
    bool version = false;
};

ParseResult<ViewerArguments> ParseViewerArguments(int argc, char** argv);

std::string ViewerUsage();

} // namespace corvex::launch
