#pragma once

#include "launch/ConnectionOptions.h"

namespace corvex::launch {

// corvex-viewer's command line: [OPTIONS] [SERVER].
struct ViewerArguments {
    ConnectionOptions connection;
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
