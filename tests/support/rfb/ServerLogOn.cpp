/*
 * Plays the server's side of an RFB 3.3 log-on through a ClientExchange's blocking read and write
 * callbacks. ServeLogOn must finish before ServeInit, because ServeInit expects the ClientInit
 * byte to be the next thing the client sends.
 */
#include "rfb/ServerLogOn.h"

#include "rfb/ServerBytes.h"
#include "viewer/auth/VncAuth.h"

#include <array>
#include <cstring>

namespace corvex::support {

namespace {

constexpr std::uint32_t SecurityNone = 1;
constexpr std::uint32_t SecurityVncAuthentication = 2;
// The challenge is fixed so the expected response can be computed with EncryptChallenge from the
// password alone.
constexpr viewer::VncChallenge Challenge = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

} // namespace

bool ServeLogOn(const ClientExchange& client, const std::string& password,
                const std::function<void()>& challenged) {
    std::array<char, 12> version{};
    // Only the first eight of the client's twelve version bytes are compared, so any "RFB 003."
    // reply passes.
    if (!client.write(ServerVersion("RFB 003.003\n")) ||
        !client.read(version.data(), version.size()) ||
        std::memcmp(version.data(), "RFB 003.", 8) != 0)
        return false;
    // With no password, the 4-byte type None ends the log-on and no result word follows.
    if (password.empty())
        return client.write(Wire().U32(SecurityNone).Bytes());
    if (challenged)
        challenged();
    viewer::VncChallenge response{};
    if (!client.write(Wire().U32(SecurityVncAuthentication).Append(Challenge).Bytes()) ||
        !client.read(response.data(), response.size()))
        return false;
    const bool passed = response == viewer::EncryptChallenge(password, Challenge);
    // A result of 0 tells the client it passed and 1 that it failed; the return value reflects
    // only whether this write went out.
    return client.write(Wire().U32(passed ? 0 : 1).Bytes());
}

bool ServeInit(const ClientExchange& client, const Bytes& serverInit) {
    // ClientInit's one shared-flag byte is read and ignored.
    std::uint8_t shared = 0;
    return client.read(&shared, 1) && client.write(serverInit);
}

} // namespace corvex::support
