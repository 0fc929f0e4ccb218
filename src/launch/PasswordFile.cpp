#include "launch/PasswordFile.h"

#include "viewer/auth/vncdes.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>

namespace corvex::launch {
namespace {

// The key every VNC password file is encrypted with: part of the format that servers and
// vncpasswd share, so it is not a secret and cannot change.
constexpr std::array<std::uint8_t, 8> PasswordFileKey = {23, 82, 107, 6, 35, 78, 88, 7};

template <typename T> void Wipe(T& object) {
    volatile auto* bytes = reinterpret_cast<volatile unsigned char*>(&object);
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bytes[i] = 0;
}

} // namespace

ParseResult<std::string> ReadVncPasswordFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::array<char, 8> sealed{};
    if (!file || !file.read(sealed.data(), sealed.size()))
        return ParseResult<std::string>::Fail("cannot read the password file " + path +
                                              (file.is_open() ? " (shorter than 8 bytes)" : ""));
    const viewer::DesKeySchedule schedule =
        viewer::DesKeySetup(PasswordFileKey.data(), viewer::DesModeDecrypt);
    std::array<std::uint8_t, 8> plain{};
    viewer::DesEncryptBlock(schedule, reinterpret_cast<const std::uint8_t*>(sealed.data()),
                            plain.data());
    const auto end = std::find(plain.begin(), plain.end(), 0);
    std::string password(plain.begin(), end);
    Wipe(plain);
    Wipe(sealed);
    return {std::move(password), {}};
}

} // namespace corvex::launch
