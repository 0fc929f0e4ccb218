#pragma once

// Peers for the SOCKS tests: real proxies from Debian packages started on loopback
// (microsocks, danted, ssh -D against a private sshd), and an event log that also records
// the SOCKS events.

#include "support/USocketTestSupport.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <pwd.h>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace corvex::net::test {

// The bytes of a scripted SOCKS exchange, written out as numbers.
inline std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (const int value : values)
        bytes += static_cast<char>(value);
    return bytes;
}

// A SOCKS 5 reply granting the connection, bound at 127.0.0.1:8080.
inline const std::string Socks5Granted = Bytes({5, 0, 0, 1, 127, 0, 0, 1, 0x1F, 0x90});

inline const char* AuthStateName(TSocksAuthState state) {
    static const char* const names[] = {"start", "success", "failure", "notRequired"};
    return state <= socksAuthNotRequired ? names[state] : "?";
}

// The core events plus "SocksConnected <code>", "SocksError <code> <text>" and
// "SocksAuthState <state>".
inline void AttachSocksLog(EventLog& log, TCustomSocksUSocket& socket) {
    log.Attach(socket);
    socket.OnSocksConnected = [&log](TCustomUSocket&, std::uint16_t error) {
        log.Add("SocksConnected " + std::to_string(error));
    };
    socket.OnSocksError = [&log](TCustomUSocket&, int error, const std::string& msg) {
        log.Add("SocksError " + std::to_string(error) + " " + msg);
    };
    socket.OnSocksAuthState = [&log](TCustomUSocket&, TSocksAuthState state) {
        log.Add(std::string("SocksAuthState ") + AuthStateName(state));
    };
}

// A random text of letters and digits, for credentials that exist only during a test.
inline std::string RandomWord(std::size_t length) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device source;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof letters - 2);
    std::string word;
    for (std::size_t i = 0; i < length; ++i)
        word += letters[pick(source)];
    return word;
}

// A TCP port on 127.0.0.1 that was free a moment ago, for a daemon that wants a number.
inline int FreeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = Loopback(0);
    ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    const int port = LocalPortOf(fd);
    ::close(fd);
    return port;
}

inline bool AcceptsConnections(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = Loopback(port);
    const bool accepted =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return accepted;
}

// A private directory, removed with its contents.
class TempDir {
public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "corvex-socks-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr)
            path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

inline void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A child process with its output in a log file; stopped and reaped when this goes.
class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const std::vector<std::string>& argv, const std::string& logFile) {
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        ::posix_spawn_file_actions_addopen(&actions, 1, logFile.c_str(),
                                           O_WRONLY | O_CREAT | O_APPEND, 0600);
        ::posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::vector<char*> args;
        for (const auto& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        if (::posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0)
            pid_ = -1;
        ::posix_spawn_file_actions_destroy(&actions);
    }
    ChildProcess(ChildProcess&& other) noexcept : pid_(other.pid_) { other.pid_ = -1; }
    ChildProcess& operator=(ChildProcess&& other) noexcept {
        std::swap(pid_, other.pid_);
        return *this;
    }
    ~ChildProcess() { Stop(); }

    bool Running() {
        if (pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) != 0)
            pid_ = -1;
        return pid_ > 0;
    }

    // Waits for the process to end by itself; its exit code, or -1.
    int Wait() {
        int status = 0;
        const bool ended = pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_;
        pid_ = -1;
        return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    void Stop() {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGTERM);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (::waitpid(pid_, nullptr, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > end) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, nullptr, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

// Starts a daemon that listens on the port it is given, and waits until it accepts
// connections. A port taken in the meantime is retried with another one.
class ListeningDaemon {
public:
    using ArgvForPort = std::function<std::vector<std::string>(int port)>;

    ListeningDaemon(const ArgvForPort& argvForPort, const std::string& logFile) {
        for (int attempt = 0; attempt < 3 && port_ == 0; ++attempt) {
            const int port = FreeLoopbackPort();
            process_ = ChildProcess(argvForPort(port), logFile);
            const auto end = std::chrono::steady_clock::now() + kPatience;
            while (process_.Running() && std::chrono::steady_clock::now() < end) {
                if (AcceptsConnections(port)) {
                    port_ = port;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
    }

    // 0 when the daemon could not be started.
    int Port() const { return port_; }
    std::string PortText() const { return std::to_string(port_); }

private:
    ChildProcess process_;
    int port_ = 0;
};

// microsocks: SOCKS 5 that requires user name and password.
class Microsocks {
public:
    Microsocks(const std::string& user, const std::string& password)
        : daemon_(
              [&](int port) {
                  return std::vector<std::string>{"/usr/bin/microsocks",
                                                  "-i",
                                                  "127.0.0.1",
                                                  "-p",
                                                  std::to_string(port),
                                                  "-u",
                                                  user,
                                                  "-P",
                                                  password};
              },
              "/dev/null") {}
    int Port() const { return daemon_.Port(); }
    std::string PortText() const { return daemon_.PortText(); }

private:
    ListeningDaemon daemon_;
};

// danted (Dante): SOCKS 4 and 5 without authentication.
class Danted {
public:
    Danted()
        : daemon_(
              [this](int port) {
                  WriteFile(dir_.File("danted.conf"), Config(port));
                  return std::vector<std::string>{
                      "/usr/sbin/danted",     "-f", dir_.File("danted.conf"), "-N", "1", "-p",
                      dir_.File("danted.pid")};
              },
              dir_.File("danted.log")) {}
    int Port() const { return daemon_.Port(); }
    std::string PortText() const { return daemon_.PortText(); }
    std::string Log() const { return ReadFile(dir_.File("danted.log")); }

private:
    static std::string Config(int port) {
        std::string config = "logoutput: stderr\n"
                             "internal: 127.0.0.1 port = " +
                             std::to_string(port) +
                             "\n"
                             "external: 127.0.0.1\n"
                             "socksmethod: none\n"
                             "clientmethod: none\n";
        if (::geteuid() == 0)
            config += "user.privileged: root\nuser.unprivileged: nobody\n";
        return config + "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n"
                        "socks pass { from: 127.0.0.0/8 to: 0.0.0.0/0 log: connect }\n";
    }

    TempDir dir_;
    ListeningDaemon daemon_;
};

// A private sshd on loopback that the user running the tests logs on to with a key made for
// the occasion.
class PrivateSshd {
public:
    PrivateSshd()
        : keysMade_(MakeKey("hostkey") && MakeKey("userkey")),
          sshd_(
              [this](int port) {
                  WriteFile(dir_.File("sshd_config"), SshdConfig(port));
                  return std::vector<std::string>{"/usr/sbin/sshd", "-D", "-e", "-f",
                                                  dir_.File("sshd_config")};
              },
              dir_.File("sshd.log")) {}

    int Port() const { return keysMade_ ? sshd_.Port() : 0; }
    std::string PortText() const { return std::to_string(Port()); }
    // ssh's options for logging on here, without the destination.
    std::vector<std::string> SshOptions() const {
        return {"-F", "/dev/null",
                "-i", dir_.File("userkey"),
                "-o", "StrictHostKeyChecking=no",
                "-o", "UserKnownHostsFile=/dev/null",
                "-o", "BatchMode=yes",
                "-o", "LogLevel=ERROR",
                "-p", PortText()};
    }
    static std::string UserName() {
        const passwd* entry = ::getpwuid(::geteuid());
        return entry != nullptr ? entry->pw_name : "root";
    }
    // A file in the private directory, for logs that belong with the server's.
    std::string File(const std::string& name) const { return dir_.File(name); }
    std::string Log() const { return ReadFile(dir_.File("sshd.log")); }

private:
    bool MakeKey(const std::string& name) {
        ChildProcess keygen(
            {"/usr/bin/ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", dir_.File(name)},
            dir_.File("keygen.log"));
        if (keygen.Wait() != 0)
            return false;
        if (name == "userkey")
            WriteFile(dir_.File("authorized_keys"), ReadFile(dir_.File("userkey.pub")));
        return true;
    }

    std::string SshdConfig(int port) const {
        // Run as root, sshd wants its privilege separation directory, which a service
        // manager would normally create.
        if (::geteuid() == 0)
            ::mkdir("/run/sshd", 0755);
        return "Port " + std::to_string(port) +
               "\n"
               "ListenAddress 127.0.0.1\n"
               "HostKey " +
               dir_.File("hostkey") +
               "\n"
               "AuthorizedKeysFile " +
               dir_.File("authorized_keys") +
               "\n"
               "PidFile " +
               dir_.File("sshd.pid") +
               "\n"
               "PubkeyAuthentication yes\n"
               "PasswordAuthentication no\n"
               "KbdInteractiveAuthentication no\n"
               "PermitRootLogin prohibit-password\n"
               "StrictModes no\n"
               "UsePAM no\n"
               "AllowTcpForwarding yes\n"
               // The forwarded connections are logged with their targets.
               "LogLevel DEBUG1\n";
    }

    TempDir dir_;
    bool keysMade_;
    ListeningDaemon sshd_;
};

// ssh -D: SOCKS 4, 4A and 5, through a private sshd on loopback.
class SshDynamicForward {
public:
    SshDynamicForward()
        : ssh_(
              [this](int port) {
                  std::vector<std::string> argv = {
                      "/usr/bin/ssh", "-N",
                      "-D",           "127.0.0.1:" + std::to_string(port),
                      "-o",           "ExitOnForwardFailure=yes"};
                  const auto options = sshd_.SshOptions();
                  argv.insert(argv.end(), options.begin(), options.end());
                  argv.push_back(PrivateSshd::UserName() + "@127.0.0.1");
                  return argv;
              },
              sshd_.File("ssh.log")) {}

    int Port() const { return sshd_.Port() != 0 ? ssh_.Port() : 0; }
    std::string PortText() const { return std::to_string(Port()); }
    std::string Log() const { return sshd_.Log() + ReadFile(sshd_.File("ssh.log")); }

private:
    PrivateSshd sshd_;
    ListeningDaemon ssh_;
};

} // namespace corvex::net::test
