#include "launch/PasswordFile.h"

#include "net/base/UniqueFd.h"
#include "viewer/auth/vncdes.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace corvex::launch {
namespace {

// The key every VNC password file is encrypted with: part of the format that servers and
// vncpasswd share, so it is not a secret and cannot change.
constexpr std::array<std::uint8_t, 8> PasswordFileKey = {23, 82, 107, 6, 35, 78, 88, 7};

using Block = std::array<std::uint8_t, 8>;

// Zeroes a block when it goes.
struct WipedBlock {
    Block bytes{};
    ~WipedBlock() { ::explicit_bzero(bytes.data(), bytes.size()); }
};

// Reads all of a block, or says why not.
bool ReadBlock(int fd, Block& block) {
    std::size_t done = 0;
    while (done < block.size()) {
        const ssize_t got = ::read(fd, block.data() + done, block.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

} // namespace

ParseResult<SecretText> ReadVncPasswordFile(const std::string& path) {
    const auto fail = [&path](std::string_view why) {
        return ParseResult<SecretText>::Fail("cannot read the password file " + path +
                                             std::string(why));
    };
    KeepOutOfCoreDumps();
    // Not blocking: opening a FIFO would otherwise wait for a writer, and forever.
    const net::UniqueFd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!file)
        return fail("");
    struct stat status {};
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return fail(" (not a regular file)");
    WipedBlock sealed;
    if (!ReadBlock(file.get(), sealed.bytes))
        return fail(" (shorter than 8 bytes)");
    const viewer::DesKeySchedule schedule =
        viewer::DesKeySetup(PasswordFileKey.data(), viewer::DesModeDecrypt);
    WipedBlock plain;
    viewer::DesEncryptBlock(schedule, sealed.bytes.data(), plain.bytes.data());
    const auto end = std::find(plain.bytes.begin(), plain.bytes.end(), 0);
    const std::string_view password(reinterpret_cast<const char*>(plain.bytes.data()),
                                    static_cast<std::size_t>(end - plain.bytes.begin()));
    return {SecretText(password), {}};
}

} // namespace corvex::launch
