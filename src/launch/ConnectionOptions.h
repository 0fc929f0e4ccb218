#pragma once

#include "launch/ParseResult.h"
#include "launch/ProxySettings.h"
#include "launch/ServerAddress.h"
#include "launch/SshTunnel.h"
#include "viewer/CorvexVNCViewer.h"

#include <optional>
#include <string>
#include <string_view>

namespace corvex::launch {

// The command line's words, taken one at a time.
class ArgumentList {
public:
    ArgumentList(int argc, char** argv) : argc_(argc), argv_(argv) {}

    bool Done() const { return next_ >= argc_; }
    std::string_view Next() { return argv_[next_++]; }
    // The next word, left where it is; nothing at the end of the line.
    std::optional<std::string_view> Peek() const {
        return Done() ? std::nullopt : std::optional<std::string_view>(argv_[next_]);
    }
    // The word after an option; nothing, with the error set, when the option ends the line.
    std::optional<std::string_view> ValueOf(std::string_view option, std::string& error);

private:
    int argc_;
    char** argv_;
    int next_ = 1; // past the program's name
};

// What both programs take from the command line about the server and the way to it. An
// option left out leaves the program's own choice.
struct ConnectionOptions {
    std::optional<ServerAddress> server;
    std::string passwdFile; // --passwd: a vncpasswd file
    std::optional<viewer::TVNCCodec> encoding;
    // --quality: Tight's JPEG quality, 0-9; --lossless: no JPEG. Neither: the program's
    // choice.
    std::optional<int> quality;
    bool lossless = false;
    bool eightBit = false;
    bool timerPacing = false; // --timer-pacing: requests paced by the update timer alone
    std::optional<bool> shared;
    std::optional<ProxySettings> proxy;
    std::optional<SshGateway> via;
    std::optional<viewer::EncryptionPolicy> encryption;
    std::optional<std::string> user; // --user: for servers that ask for a user name
    std::string x509CaFile;          // --x509ca: a readable regular file, when given
};

enum class Taken { No, Yes, Failed };

// Takes the option arg (and its value from args) when it is one of --passwd, --encoding,
// --quality, --lossless, --8bit, --timer-pacing, --shared, --no-shared, --proxy, --via, --encryption,
// --user or
// --x509ca; Failed sets the one-line error.
Taken TakeConnectionOption(std::string_view arg, ArgumentList& args, ConnectionOptions& options,
                           std::string& error);

// The usage lines of those options.
std::string ConnectionOptionsHelp();

// Prints "PROGRAM: ERROR (usage: PROGRAM --help)" on standard error; returns the exit code
// for a bad command line, 2.
int ReportArgumentError(std::string_view program, std::string_view error);

} // namespace corvex::launch
