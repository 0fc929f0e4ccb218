#include "launch/TiedChild.h"

#include "net/base/UniqueFd.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>

namespace corvex::launch {
namespace {

// What the child does between fork and exec: only calls that are safe after a fork of a
// program with threads. A failure is written to report as an errno value.
[[noreturn]] void BecomeChild(char* const* args, int stream, pid_t parent, int report) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The parent may have ended before the line above took effect.
    if (::getppid() != parent)
        ::_exit(127);
    for (const int signal : {SIGINT, SIGTERM, SIGPIPE, SIGHUP})
        ::signal(signal, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // dup2 onto itself would keep close-on-exec.
    if (stream <= STDOUT_FILENO)
        ::fcntl(stream, F_SETFD, 0);
    if (::dup2(stream, STDIN_FILENO) >= 0 && ::dup2(stream, STDOUT_FILENO) >= 0)
        ::execvp(args[0], args);
    const int error = errno;
    std::ignore = ::write(report, &error, sizeof error);
    ::_exit(127);
}

} // namespace

pid_t StartTiedChild(const std::vector<std::string>& argv, int stream, int& error) {
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    // The child tells through this pipe why it could not run; exec closes it.
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        error = errno;
        return -1;
    }
    const net::UniqueFd reportRead(ends[0]);
    net::UniqueFd reportWrite(ends[1]);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        error = errno;
        return -1;
    }
    if (pid == 0)
        BecomeChild(args.data(), stream, parent, reportWrite.get());
    reportWrite.reset();
    int childError = 0;
    ssize_t got = 0;
    do {
        got = ::read(reportRead.get(), &childError, sizeof childError);
    } while (got < 0 && errno == EINTR);
    if (got != static_cast<ssize_t>(sizeof childError)) {
        error = 0;
        return pid;
    }
    ::waitpid(pid, nullptr, 0);
    error = childError;
    return -1;
}

} // namespace corvex::launch
