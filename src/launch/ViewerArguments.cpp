#include "launch/ViewerArguments.h"

namespace corvex::launch {

ParseResult<ViewerArguments> ParseViewerArguments(int argc, char** argv) {
    ViewerArguments arguments;
    ArgumentList args(argc, argv);
    std::string error;
    while (!args.Done()) {
        const std::string_view arg = args.Next();
        switch (TakeConnectionOption(arg, args, arguments.connection, error)) {
        case Taken::Yes:
            continue;
        case Taken::Failed:
            return ParseResult<ViewerArguments>::Fail(error);
        case Taken::No:
            break;
        }
        if (arg == "--view-only") {
            arguments.viewOnly = true;
        } else if (arg == "--fullscreen") {
            arguments.fullScreen = true;
        } else if (arg == "--stretch") {
            arguments.stretch = true;
        } else if (arg == "--help") {
            arguments.help = true;
        } else if (arg == "--version") {
            arguments.version = true;
        } else if (arg.starts_with('-')) {
            return ParseResult<ViewerArguments>::Fail("unknown option " + std::string(arg));
        } else if (arguments.connection.server) {
            return ParseResult<ViewerArguments>::Fail("only one SERVER may be given");
        } else {
            auto server = ParseServerAddress(arg);
            if (!server.value)
                return ParseResult<ViewerArguments>::Fail(server.error);
            arguments.connection.server = std::move(server.value);
        }
    }
    return {std::move(arguments), {}};
}

std::string ViewerUsage() {
    return "usage: corvex-viewer [OPTIONS] [SERVER]\n"
           "With a SERVER, connects to it at once; without, shows the connection dialog.\n"
           "SERVER is HOST (display 0), HOST:DISPLAY (port 5900 + DISPLAY) or HOST::PORT;\n"
           "an IPv6 address goes in brackets: [::1]:1, [::1]::5901.\n" +
           ConnectionOptionsHelp() +
           "  --view-only          send no keys or pointer movements\n"
           "  --fullscreen         full-screen mode\n"
           "  --stretch            stretch the desktop to the window\n"
           "  --help               this text\n"
           "  --version            the program's version\n";
}

} // namespace corvex::launch
