/*
 * Parses the command-line options about the server connection that both programs share, one word
 * at a time. The caller passes each word to TakeConnectionOption, which returns No for words that
 * are not its own, reads the value word through ArgumentList::ValueOf, and checks the value
 * straight away through the codec, encryption, CA file, proxy and gateway parsers. Options that
 * cannot go together are checked each time an option is taken, so the order they are given in does
 * not matter. ReportArgumentError turns any error into a message on standard error and exit code
 * 2.
 */
#include "launch/ConnectionOptions.h"

#include "launch/CaFile.h"
#include "launch/CodecNames.h"
#include "launch/EncryptionNames.h"

#include <iostream>

namespace corvex::launch {

std::optional<std::string_view> ArgumentList::ValueOf(std::string_view option, std::string& error) {
    // An option that ends the line has no value; error is set and nothing is consumed.
    if (Done()) {
        error = std::string(option) + " needs a value";
        return std::nullopt;
    }
    return Next();
}

Taken TakeConnectionOption(std::string_view arg, ArgumentList& args, ConnectionOptions& options,
                           std::string& error) {
    // Stores the reason and returns Failed, so each check can fail in one return.
    const auto fail = [&error](std::string why) {
        error = std::move(why);
        return Taken::Failed;
    };
    if (arg == "--8bit") {
        options.eightBit = true;
    } else if (arg == "--timer-pacing") {
        options.timerPacing = true;
    } else if (arg == "--lossless") {
        options.lossless = true;
    } else if (arg == "--shared" || arg == "--no-shared") {
        // A later --shared or --no-shared overrides an earlier one.
        options.shared = arg == "--shared";
    } else if (arg == "--passwd" || arg == "--encoding" || arg == "--quality" || arg == "--proxy" ||
               arg == "--via" || arg == "--encryption" || arg == "--user" || arg == "--x509ca") {
        // The options that take a value share one fetch; the branches below then read the same
        // value.
        const auto value = args.ValueOf(arg, error);
        if (!value)
            return Taken::Failed;
        if (arg == "--passwd") {
            options.passwdFile = *value;
        } else if (arg == "--encoding") {
            options.encoding = CodecFromName(*value);
            if (!options.encoding)
                return fail("unknown encoding " + std::string(*value) + " (one of " +
                            CodecNameList() + ")");
        } else if (arg == "--quality") {
            // Only a single digit passes: "10", "-1" and "" are all refused.
            if (value->size() != 1 || (*value)[0] < '0' || (*value)[0] > '9')
                return fail("--quality takes a number from 0 to 9, not " + std::string(*value));
            // "7" gives 7, the digit's distance from '0'.
            options.quality = (*value)[0] - '0';
        } else if (arg == "--encryption") {
            options.encryption = EncryptionFromName(*value);
            if (!options.encryption)
                return fail("unknown encryption policy " + std::string(*value) + " (one of " +
                            EncryptionNameList() + ")");
        } else if (arg == "--user") {
            options.user = std::string(*value);
        } else if (arg == "--x509ca") {
            options.x509CaFile = *value;
            // The CA file is checked while the command line is read, so a bad path is reported
            // before any connection is made.
            if (auto problem = CaFileError(options.x509CaFile))
                return fail(std::move(*problem));
        } else if (arg == "--proxy") {
            auto proxy = ParseProxyUrl(*value);
            if (!proxy.value)
                return fail(proxy.error);
            options.proxy = std::move(proxy.value);
            // Done after parsing, so a password given in the URL always wins over the environment
            // variable.
            TakeProxyPasswordFromEnvironment(*options.proxy);
        } else {
            auto via = ParseSshGateway(*value);
            if (!via.value)
                return fail(via.error);
            options.via = std::move(via.value);
        }
        // Checked after either option is set, so "--via g --proxy u" fails just as the reverse
        // order does.
        if (options.proxy && options.via)
            return fail("--proxy and --via cannot be used together");
    } else {
        // The word is left for the caller, which may know it or report it.
        return Taken::No;
    }
    // Runs after every option taken, so --lossless after --quality 5 fails just as --quality 5
    // after --lossless does.
    if (options.quality && options.lossless)
        return fail("--quality and --lossless cannot be used together");
    return Taken::Yes;
}

std::string ConnectionOptionsHelp() {
    // The encoding names come from CodecNameList, so the help text always matches what --encoding
    // accepts.
    return "  --passwd FILE        the password from FILE, a VNC password file as vncpasswd\n"
           "                       writes it\n"
           "  --encoding NAME      " +
           CodecNameList() +
           "\n"
           "                       (auto, the default: tight first, with a JPEG quality\n"
           "                       that follows the link's measured speed, and the others\n"
           "                       as fallbacks)\n"
           "  --quality N          with tight or auto: JPEG of quality N, 0 (smallest) to 9\n"
           "                       (best), instead of one following the link\n"
           "  --lossless           with tight or auto: no JPEG, every pixel arrives exact\n"
           "  --8bit               ask for 8-bit colour\n"
           "  --timer-pacing       ask for an update every 20 ms rather than as soon as the\n"
           "                       last one begins to arrive or as the server pushes them\n"
           "  --encryption POLICY  always: refuse a server that offers no encrypted log-on;\n"
           "                       prefer (the default): encrypted whenever the server offers\n"
           "                       it; never: the unencrypted log-ons only\n"
           "  --user NAME          the user name, for servers that ask for one and a password\n"
           "  --x509ca FILE        trust the certificate authorities in FILE (PEM) as well as\n"
           "                       the system's when checking the server's certificate\n"
           "  --shared             let other viewers stay connected (the default)\n"
           "  --no-shared          ask the server to disconnect other viewers\n"
           "  --proxy URL          through a SOCKS proxy: socks5://[USER[:PASSWORD]@]HOST[:PORT],\n"
           "                       socks4a://[USER@]HOST[:PORT] or socks4://[USER@]HOST[:PORT];\n"
           "                       %XX escapes in USER and PASSWORD; PORT is 1080 if left out;\n"
           "                       without PASSWORD, socks5 takes $CORVEX_PROXY_PASSWORD if set,\n"
           "                       which, unlike the URL, other users cannot see\n"
           "  --via [USER@]GATEWAY through an ssh tunnel (ssh -W) to GATEWAY; the ssh run is\n"
           "                       $CORVEX_SSH if set\n";
}

int ReportArgumentError(std::string_view program, std::string_view error) {
    std::cerr << program << ": " << error << " (usage: " << program << " --help)\n";
    // 2 is the exit code for a bad command line.
    return 2;
}

} // namespace corvex::launch
