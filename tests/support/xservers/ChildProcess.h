#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace corvex::e2e {

// A program started by a test, ended (SIGTERM, then SIGKILL) when the object goes.
class ChildProcess {
public:
    // Starts argv[0] (searched in PATH) with extra environment entries ("NAME=value", each
    // in place of an inherited one of that name); standard output and error go to
    // outputFile ("" for /dev/null).
    ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
                 const std::string& outputFile = "");
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }
    // The exit status once it has ended (-1 for a signal), else nothing.
    std::optional<int> Poll();
    // Waits up to limit for the end.
    std::optional<int> Wait(std::chrono::milliseconds limit);
    void Terminate();

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// Runs a program to its end (up to limit) and returns its exit status, or nothing.
std::optional<int> RunToEnd(const std::vector<std::string>& argv,
                            std::chrono::milliseconds limit = std::chrono::seconds(60),
                            const std::vector<std::string>& env = {},
                            const std::string& outputFile = "");

std::string ReadFile(const std::string& path);

// Whether the program is found in PATH.
bool IsInstalled(const std::string& program);

// A fresh private folder under the system's temporary folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

private:
    std::string dir_;
};

} // namespace corvex::e2e
