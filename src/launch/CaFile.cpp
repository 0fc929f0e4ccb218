/*
 * Checks a user-named CA file by opening it without blocking and inspecting the opened descriptor.
 * It returns a one-line reason when the file cannot be used.
 */
#include "launch/CaFile.h"

#include "net/base/UniqueFd.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace corvex::launch {

std::optional<std::string> CaFileError(const std::string& path) {
    const auto fail = [&path](std::string why) {
        return "cannot read the CA file " + path + " (" + why + ")";
    };
    // Not blocking: opening a FIFO would otherwise wait for a writer.
    const net::UniqueFd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!file) {
        // The first letter of strerror's text is lower-cased so it reads well inside the
        // parentheses, e.g. "no such file or directory".
        std::string why = std::strerror(errno);
        if (!why.empty())
            why[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(why[0])));
        return fail(why);
    }
    struct stat status {};
    // fstat checks the very file that was opened. A directory opens read-only but is refused here.
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return fail("not a regular file");
    return std::nullopt;
}

} // namespace corvex::launch
