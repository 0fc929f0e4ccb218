/*
 * Turns corvex-probe's command line into ProbeOptions and finds the password. ParseProbeOptions
 * first offers each word to the shared connection-option parser, then handles the probe's own
 * options. It collects the remaining words as the server and checks the combination. ReadPassword
 * then works on the result and picks the first available password source.
 */
#include "ProbeOptions.h"

#include "launch/CertificateFingerprint.h"
#include "launch/CodecNames.h"
#include "launch/PasswordFile.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace corvex::probe {

std::string ProbeUsage() {
    return "usage: corvex-probe [OPTIONS] --out FILE.ppm (HOST PORT | SERVER)\n"
           "SERVER is HOST:DISPLAY (port 5900 + DISPLAY) or HOST::PORT; an IPv6 address goes in\n"
           "brackets: [::1]:1, [::1]::5901.\n" +
           launch::ConnectionOptionsHelp() +
           "  --codec NAME         the same as --encoding\n"
           "  --password-file FILE the password is the first line of FILE; without it or\n"
           "                       --passwd, $VNC_PASSWORD, else empty\n"
           "  --updates N          wait for N frame buffer updates (1)\n"
           "  --timeout SECONDS    give up after this long (10)\n"
           "  --no-local-cursor    let the server draw its pointer into the frame\n"
           "  --x509-fingerprint SHA256\n"
           "                       accept the server certificate with this SHA-256 fingerprint\n"
           "                       although it cannot be verified\n"
           "  --stats              print the memory used\n"
           "  --out FILE.ppm       where the frame is written\n"
           "  --help               this text\n";
}

namespace {

// The whole text must be a number of at least least. With least 1, "3" passes, while "3s", "0",
// "-2" and out-of-range values fail.
std::optional<int> ParseCount(std::string_view text, int least) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < least)
        return std::nullopt;
    return value;
}

// The server: HOST PORT as two words, or one word that holds a ':'.
std::optional<launch::ServerAddress> ServerFrom(const std::vector<std::string_view>& words,
                                                std::string& error) {
    // Two words are HOST and PORT, and a single word needs a ':' to be a display or port form. No
    // words, or more than two, is an error.
    if (words.size() == 2) {
        const auto port = launch::ParsePort(words[1]);
        if (!port) {
            error = "PORT must be 1 to 65535";
            return std::nullopt;
        }
        return launch::ServerAddress{std::string(words[0]), *port};
    }
    if (words.size() != 1 || words[0].find(':') == std::string_view::npos) {
        error = "HOST and PORT are needed (or HOST:DISPLAY or HOST::PORT)";
        return std::nullopt;
    }
    auto server = launch::ParseServerAddress(words[0]);
    if (!server.value)
        error = server.error;
    return server.value;
}

} // namespace

std::optional<ProbeOptions> ParseProbeOptions(int argc, char** argv, std::string& error) {
    ProbeOptions options;
    std::vector<std::string_view> positional;
    // Words are consumed in order, and value-taking options pull their argument through args.
    launch::ArgumentList args(argc, argv);
    while (!args.Done()) {
        const std::string_view arg = args.Next();
        // Connection options are tried first, so a word they take never reaches the checks below.
        const launch::Taken taken = TakeConnectionOption(arg, args, options.connection, error);
        if (taken == launch::Taken::Failed)
            return std::nullopt;
        if (taken == launch::Taken::Yes)
            continue;
        if (arg == "--no-local-cursor") {
            options.localCursor = false;
        } else if (arg == "--stats") {
            options.stats = true;
        } else if (arg == "--help") {
            options.help = true;
        } else if (arg == "--codec" || arg == "--password-file" || arg == "--updates" ||
                   arg == "--timeout" || arg == "--out" || arg == "--x509-fingerprint") {
            const auto value = args.ValueOf(arg, error);
            if (!value)
                return std::nullopt;
            if (arg == "--codec") {
                // --codec writes the same field as --encoding, so the later of the two wins.
                options.connection.encoding = launch::CodecFromName(*value);
                if (!options.connection.encoding) {
                    error = "unknown codec " + std::string(*value);
                    return std::nullopt;
                }
            } else if (arg == "--password-file") {
                options.passwordFile = *value;
            } else if (arg == "--out") {
                options.out = *value;
            } else if (arg == "--x509-fingerprint") {
                if (!launch::NormalizeFingerprint(*value)) {
                    error = "--x509-fingerprint needs a SHA-256 fingerprint: 64 hex digits";
                    return std::nullopt;
                }
                // The fingerprint is kept as typed; the normalised form is only used to validate
                // it.
                options.x509Fingerprint = *value;
            } else {
                const auto count = ParseCount(*value, 1);
                if (!count) {
                    error = std::string(arg) + " needs a positive number";
                    return std::nullopt;
                }
                (arg == "--updates" ? options.updates : options.timeoutSeconds) = *count;
            }
        } else if (arg.starts_with('-')) {
            error = "unknown option " + std::string(arg);
            return std::nullopt;
        } else {
            positional.push_back(arg);
        }
    }
    // --help succeeds even without a server or --out.
    if (options.help)
        return options;
    // This is checked after the loop, so the order of the two options does not matter.
    if (!options.passwordFile.empty() && !options.connection.passwdFile.empty()) {
        error = "--passwd and --password-file cannot be used together";
        return std::nullopt;
    }
    // ServerFrom fills in error itself when it returns nothing.
    options.connection.server = ServerFrom(positional, error);
    if (!options.connection.server)
        return std::nullopt;
    if (options.out.empty()) {
        error = "--out is needed";
        return std::nullopt;
    }
    return options;
}

std::optional<std::string> ReadPassword(const ProbeOptions& options, std::string& error) {
    if (!options.connection.passwdFile.empty()) {
        // The order is: a VNC password file from --passwd, then the first line of --password-file,
        // then $VNC_PASSWORD, else an empty password.
        const auto read = launch::ReadVncPasswordFile(options.connection.passwdFile);
        error = read.error;
        if (!read.value)
            return std::nullopt;
        return read.value->Text();
    }
    if (!options.passwordFile.empty()) {
        std::ifstream file(options.passwordFile, std::ios::binary);
        if (!file) {
            error = "cannot read the password file";
            return std::nullopt;
        }
        std::string line;
        std::getline(file, line);
        // A Windows line ending leaves a '\r', which is stripped here. An empty file gives an
        // empty password.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return line;
    }
    // A set but empty $VNC_PASSWORD is returned as is, not passed over.
    if (const char* env = std::getenv("VNC_PASSWORD"))
        return std::string(env);
    return std::string();
}

} // namespace corvex::probe
