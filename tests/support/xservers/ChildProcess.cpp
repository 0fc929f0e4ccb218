/*
 * Runs helper programs as child processes with posix_spawnp. Extra environment entries override
 * inherited ones, and stdout and stderr go to one file or /dev/null. ChildProcess reaps the child
 * with waitpid and caches its exit code. Wait polls every 10 ms, and the destructor terminates a
 * child that is still running. RunToEnd, IsInstalled, ReadFile and TempDir are small helpers
 * around it.
 */
#include "xservers/ChildProcess.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace corvex::e2e {

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::vector<std::string>& env, const std::string& outputFile) {
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // The extra entries take the place of inherited ones of the same name.
    const auto replaced = [&](const std::string& entry) {
        // The name keeps its '=', so an extra PATH=/x replaces PATH but not PATHEXT.
        const std::string name = entry.substr(0, entry.find('=') + 1);
        return std::ranges::any_of(env, [&](const std::string& e) { return e.starts_with(name); });
    };
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e)
        if (!replaced(*e))
            environment.emplace_back(*e);
    environment.insert(environment.end(), env.begin(), env.end());
    std::vector<char*> envp;
    for (const std::string& e : environment)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string out = outputFile.empty() ? "/dev/null" : outputFile;
    // Stdout opens the file (truncated, mode 0600) and stderr is then duplicated from it, so both
    // land in one file. Stdin reads /dev/null.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // A failed spawn leaves pid_ at -1, so Poll returns nothing and Wait and Terminate return at
    // once.
    if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), envp.data()) != 0)
        pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess() {
    Terminate();
}

std::optional<int> ChildProcess::Poll() {
    if (status_ || pid_ <= 0)
        return status_;
    int status = 0;
    // WNOHANG returns at once while the child runs, and death by a signal is stored as -1. After
    // the child is reaped, status_ is cached, so waitpid is not called again.
    if (waitpid(pid_, &status, WNOHANG) == pid_)
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return status_;
}

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Stops at exit, at the deadline, or when there is no process, then polls once more for the
    // result.
    while (!Poll() && pid_ > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return Poll();
}

void ChildProcess::Terminate() {
    if (pid_ <= 0 || Poll())
        return;
    // Sends SIGTERM and allows 10 seconds, then sends SIGKILL and waits up to another 10 seconds.
    kill(pid_, SIGTERM);
    if (!Wait(std::chrono::seconds(10))) {
        kill(pid_, SIGKILL);
        Wait(std::chrono::seconds(10));
    }
}

std::optional<int> RunToEnd(const std::vector<std::string>& argv, std::chrono::milliseconds limit,
                            const std::vector<std::string>& env, const std::string& outputFile) {
    ChildProcess child(argv, env, outputFile);
    return child.Wait(limit);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool IsInstalled(const std::string& program) {
    // command -v exits 0 only when the shell finds the program. A spawn failure or timeout counts
    // as not installed.
    return RunToEnd({"sh", "-c", "command -v '" + program + "'"}) == 0;
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "corvex-e2e-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place. On failure dir_ stays empty, and the destructor
    // removes nothing.
    if (mkdtemp(pattern.data()) != nullptr)
        dir_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    if (!dir_.empty())
        std::filesystem::remove_all(dir_, ignored);
}

} // namespace corvex::e2e
