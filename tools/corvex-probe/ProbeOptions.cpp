#include "ProbeOptions.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <map>

namespace corvex::probe {

const char* const ProbeUsage =
    "usage: corvex-probe [--codec hextile|corre|rre|copyrect|raw|zrle] [--8bit] [--shared]\n"
    "                    [--password-file FILE] [--updates N] [--timeout SECONDS] [--stats]\n"
    "                    --out FILE.ppm HOST PORT\n"
    "The password is the first line of FILE, else $VNC_PASSWORD, else empty.\n";

namespace {

std::optional<int> ParseCount(const std::string& text, int least) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < least)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<ProbeOptions> ParseProbeOptions(int argc, char** argv, std::string& error) {
    static const std::map<std::string, viewer::TVNCCodec> codecs = {
        {"hextile", viewer::vncHextile},   {"corre", viewer::vncCoRRE}, {"rre", viewer::vncRRE},
        {"copyrect", viewer::vncCopyRect}, {"raw", viewer::vncRAW},     {"zrle", viewer::vncZRLE}};
    ProbeOptions options;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return std::nullopt;
            }
            return std::string(argv[++i]);
        };
        if (arg == "--8bit") {
            options.eightBit = true;
        } else if (arg == "--shared") {
            options.shared = true;
        } else if (arg == "--stats") {
            options.stats = true;
        } else if (arg == "--codec" || arg == "--password-file" || arg == "--updates" ||
                   arg == "--timeout" || arg == "--out") {
            const auto v = value();
            if (!v)
                return std::nullopt;
            if (arg == "--codec") {
                const auto codec = codecs.find(*v);
                if (codec == codecs.end()) {
                    error = "unknown codec " + *v;
                    return std::nullopt;
                }
                options.codec = codec->second;
            } else if (arg == "--password-file") {
                options.passwordFile = *v;
            } else if (arg == "--out") {
                options.out = *v;
            } else {
                const auto count = ParseCount(*v, 1);
                if (!count) {
                    error = arg + " needs a positive number";
                    return std::nullopt;
                }
                (arg == "--updates" ? options.updates : options.timeoutSeconds) = *count;
            }
        } else if (arg.rfind("--", 0) == 0) {
            error = "unknown option " + arg;
            return std::nullopt;
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 2) {
        error = "HOST and PORT are needed";
        return std::nullopt;
    }
    const auto port = ParseCount(positional[1], 1);
    if (!port || *port > 65535) {
        error = "PORT must be 1 to 65535";
        return std::nullopt;
    }
    if (options.out.empty()) {
        error = "--out is needed";
        return std::nullopt;
    }
    options.host = positional[0];
    options.port = *port;
    return options;
}

std::optional<std::string> ReadPassword(const ProbeOptions& options) {
    if (!options.passwordFile.empty()) {
        std::ifstream file(options.passwordFile, std::ios::binary);
        if (!file)
            return std::nullopt;
        std::string line;
        std::getline(file, line);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return line;
    }
    if (const char* env = std::getenv("VNC_PASSWORD"))
        return std::string(env);
    return std::string();
}

} // namespace corvex::probe
