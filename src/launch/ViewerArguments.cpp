/*
 * Turns corvex-viewer's command line into ViewerArguments. Each word goes first to
 * TakeConnectionOption. Only a word it does not take is matched against the viewer's own flags and
 * --listen with its optional port, or else read as the single SERVER. Conflicts between --listen
 * and a server, proxy or tunnel are checked once all words are read, so their order does not
 * matter.
 */
#include "launch/ViewerArguments.h"

#include <algorithm>
#include <cctype>

namespace corvex::launch {
namespace {

bool AllDigits(std::string_view word) {
    // The cast to unsigned char keeps std::isdigit defined for bytes above 127.
    return !word.empty() &&
           std::ranges::all_of(word, [](unsigned char c) { return std::isdigit(c); });
}

// --listen takes the word after it as its PORT when that is a number.
std::optional<std::string> TakeListenPort(ArgumentList& args, std::optional<int>& port) {
    // The default is set first, so a bare --listen still turns listening on.
    port = DefaultListenPort;
    const std::optional<std::string_view> next = args.Peek();
    // Only an all-digit word is taken. In "--listen host" the word stays to be read as a SERVER,
    // and the conflict check then refuses it; "--listen 70000" is taken and refused here.
    if (!next || !AllDigits(*next))
        return std::nullopt;
    args.Next();
    port = ParsePort(*next);
    if (!port)
        return "bad --listen port " + std::string(*next) + ": " + PortRule;
    return std::nullopt;
}

// A viewer that waits for servers connects to none, and not through a proxy or a tunnel.
std::optional<std::string> ListenConflict(const ViewerArguments& arguments) {
    const ConnectionOptions& connection = arguments.connection;
    if (!arguments.listenPort)
        return std::nullopt;
    if (connection.server)
        return "--listen and a SERVER cannot be used together";
    if (connection.proxy)
        return "--listen and --proxy cannot be used together";
    if (connection.via)
        return "--listen and --via cannot be used together";
    return std::nullopt;
}

} // namespace

ParseResult<ViewerArguments> ParseViewerArguments(int argc, char** argv) {
    ViewerArguments arguments;
    ArgumentList args(argc, argv);
    std::string error;
    while (!args.Done()) {
        const std::string_view arg = args.Next();
        switch (TakeConnectionOption(arg, args, arguments.connection, error)) {
        case Taken::Yes:
            continue;
        // Reports the message TakeConnectionOption left in error.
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
        } else if (arg == "--reconnect") {
            arguments.reconnect = true;
        } else if (arg == "--listen") {
            if (auto bad = TakeListenPort(args, arguments.listenPort))
                return ParseResult<ViewerArguments>::Fail(std::move(*bad));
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
    // Checked after the loop, so "HOST --listen" and "--listen HOST" fail alike.
    if (auto conflict = ListenConflict(arguments))
        return ParseResult<ViewerArguments>::Fail(std::move(*conflict));
    return {std::move(arguments), {}};
}

// The 5500 and 5900 in this text are written out, so a change to DefaultListenPort or
// FirstDisplayPort needs them changed here too.
std::string ViewerUsage() {
    return "usage: corvex-viewer [OPTIONS] [SERVER]\n"
           "       corvex-viewer [OPTIONS] --listen [PORT]\n"
           "With a SERVER, connects to it at once; without, shows the connection dialog.\n"
           "SERVER is HOST (display 0), HOST:DISPLAY (port 5900 + DISPLAY) or HOST::PORT;\n"
           "an IPv6 address goes in brackets: [::1]:1, [::1]::5901.\n" +
           ConnectionOptionsHelp() +
           "  --view-only          send no keys or pointer movements\n"
           "  --fullscreen         full-screen mode\n"
           "  --stretch            stretch the desktop to the window\n"
           "  --reconnect          reconnect by itself when the session ends unasked, after\n"
           "                       waits of 1, 2, 4 ... 30 s, until cancelled\n"
           "  --listen [PORT]      wait for servers to connect instead (x11vnc -connect\n"
           "                       HOST:PORT, vncconfig -connect HOST:PORT) on PORT, 5500 if\n"
           "                       left out; each gets a window of its own\n"
           "  --help               this text\n"
           "  --version            the program's version\n";
}

} // namespace corvex::launch
