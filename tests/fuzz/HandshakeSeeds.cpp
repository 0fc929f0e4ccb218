#include "HandshakeSeeds.h"

#include "rfb/ScriptedSession.h"
#include "viewer/CorvexVNCViewer.h"

#include <cstdint>

namespace corvex::viewer::fuzz {

namespace {

using test::Bytes;
using test::PutBytes;
using test::PutText;
using test::PutU32;

constexpr int Width = 16;
constexpr int Height = 8;
constexpr std::uint32_t SecurityFailed = 0;
constexpr std::uint32_t SecurityNone = 1;
constexpr std::uint32_t SecurityVncAuth = 2;

// Version 3.3 and the security type the server chose.
Bytes Offer(std::uint32_t securityType) {
    Bytes out = test::ServerVersion("RFB 003.003\n");
    PutU32(out, securityType);
    return out;
}

// A length-prefixed reason.
void PutReason(Bytes& out, const char* reason) {
    Bytes text;
    PutText(text, reason);
    PutU32(out, static_cast<std::uint32_t>(text.size()));
    PutBytes(out, text);
}

// The challenge of VNC authentication and the server's verdict.
Bytes ChallengeAndResult(std::uint32_t result) {
    Bytes out = Offer(SecurityVncAuth);
    for (std::uint8_t i = 0; i < 16; ++i)
        out.push_back(static_cast<std::uint8_t>(0x5A ^ (i * 37)));
    PutU32(out, result);
    return out;
}

// One Raw rectangle over the top left corner, in the 32-bit format.
Bytes FirstUpdate() {
    Bytes out = test::UpdateHeader(1);
    PutBytes(out, test::RectHeader(0, 0, 2, 2, EncodingRaw));
    for (std::uint8_t i = 0; i < 2 * 2 * 4; ++i)
        out.push_back(static_cast<std::uint8_t>(i * 29));
    return out;
}

// ServerInit in the 32-bit format announcing a name of nameLength bytes, of which only the
// given ones follow.
Bytes ServerInitNaming(int width, int height, std::uint32_t nameLength, const Bytes& name) {
    Bytes out = test::ServerInit(width, height, test::Format32(), "");
    out.resize(out.size() - 4);
    PutU32(out, nameLength);
    PutBytes(out, name);
    return out;
}

// A 3.7 or 3.8 server's version and its list of security types.
Bytes OfferList(const char* version, const Bytes& types) {
    Bytes out = test::ServerVersion(version);
    test::PutU8(out, static_cast<unsigned>(types.size()));
    PutBytes(out, types);
    return out;
}

// A 3.8 server offering VeNCrypt, VNC authentication and None; the challenge and the result.
Bytes ListChallengeAndResult(std::uint32_t result) {
    Bytes out = OfferList("RFB 003.008\n", {19, SecurityVncAuth, SecurityNone});
    for (std::uint8_t i = 0; i < 16; ++i)
        out.push_back(static_cast<std::uint8_t>(0xA5 ^ (i * 53)));
    PutU32(out, result);
    return out;
}

// The security exchange followed by ServerInit and a first update.
Bytes ThenRunning(Bytes security) {
    PutBytes(security, test::ServerInit(Width, Height, test::Format32(), "desk"));
    PutBytes(security, FirstUpdate());
    return security;
}

Bytes Repeated(char c, std::size_t count) {
    return Bytes(count, static_cast<std::uint8_t>(c));
}

} // namespace

NamedStreams HandshakeSessions() {
    NamedStreams all;
    const Bytes none = ThenRunning(Offer(SecurityNone));
    all.emplace_back("none", none);

    const Bytes vncAuth = ThenRunning(ChallengeAndResult(0));
    all.emplace_back("vncauth", vncAuth);

    // A 3.8 server adds a reason to a failed result; a 3.3 viewer closes before reading it.
    Bytes authFailed = ChallengeAndResult(1);
    PutReason(authFailed, "Authentication failed");
    all.emplace_back("vncauth-failed", authFailed);

    // The server goes away halfway through its challenge.
    Bytes cutShort = Offer(SecurityVncAuth);
    PutBytes(cutShort, Repeated('c', 7));
    all.emplace_back("vncauth-cut-short", cutShort);

    Bytes refused = Offer(SecurityFailed);
    PutReason(refused, "Too many security failures");
    all.emplace_back("connection-failed", refused);

    Bytes unknownType = Offer(16);
    PutBytes(unknownType, Repeated('\0', 8));
    all.emplace_back("unknown-security", unknownType);

    Bytes none38 = OfferList("RFB 003.008\n", {SecurityNone});
    PutU32(none38, 0);
    all.emplace_back("v38-none", ThenRunning(none38));
    all.emplace_back("v37-none", ThenRunning(OfferList("RFB 003.007\n", {SecurityNone})));

    const Bytes vncAuth38 = ThenRunning(ListChallengeAndResult(0));
    all.emplace_back("v38-vncauth", vncAuth38);

    Bytes failed38 = ListChallengeAndResult(1);
    PutReason(failed38, "Authentication failed");
    all.emplace_back("v38-vncauth-failed", failed38);

    Bytes emptyList = OfferList("RFB 003.008\n", {});
    PutReason(emptyList, "No configured security type is supported");
    all.emplace_back("v38-empty-list", emptyList);

    Bytes notVnc;
    PutText(notVnc, "SSH-2.0-OpenSSH_9.2p1\r\n");
    all.emplace_back("bad-version", notVnc);

    // Colour-mapped: the viewer asks for 8-bit true colour; the name ends at its zero byte.
    PixelFormat colourMapped = test::TrueColour(8, 8, 0, 0, 0, 0, 0, 0);
    colourMapped.trueColour = 0;
    Bytes mapped = Offer(SecurityNone);
    PutBytes(mapped,
             test::ServerInit(Width, Height, colourMapped, std::string("desk\0hidden", 11)));
    all.emplace_back("colourmapped-name", mapped);

    Bytes longName = Offer(SecurityNone);
    const Bytes name = Repeated('n', 4000);
    PutBytes(longName,
             ServerInitNaming(Width, Height, static_cast<std::uint32_t>(name.size()), name));
    PutBytes(longName, FirstUpdate());
    all.emplace_back("long-name", longName);
    return all;
}

NamedStreams HostileHandshakes() {
    NamedStreams all;
    const auto init = [&](const char* name, int width, int height, std::uint32_t nameLength,
                          const Bytes& nameBytes) {
        Bytes out = Offer(SecurityNone);
        PutBytes(out, ServerInitNaming(width, height, nameLength, nameBytes));
        PutBytes(out, FirstUpdate());
        all.emplace_back(name, out);
    };
    const Bytes desk = {'d', 'e', 's', 'k'};
    init("zero-width", 0, Height, 4, desk);
    init("zero-height", Width, 0, 4, desk);
    init("frame-just-too-big", 4097, 3072, 4, desk); // one column past the largest frame
    init("frame-huge", 65535, 65535, 4, desk);
    init("name-too-long", Width, Height, TCorvexVNCViewer::MaxBufferedMessage + 1,
         Repeated('n', 64));
    init("name-length-max", Width, Height, 0xFFFFFFFF, Repeated('n', 64));
    init("name-cut-short", Width, Height, 1000, Repeated('n', 10));

    Bytes hugeListReason = OfferList("RFB 003.008\n", {});
    PutU32(hugeListReason, 0xFFFFFFFF);
    PutBytes(hugeListReason, Repeated('r', 64));
    all.emplace_back("v38-list-reason-length-max", hugeListReason);

    Bytes hugeResultReason = ListChallengeAndResult(1);
    PutU32(hugeResultReason, 0xFFFFFFFF);
    PutBytes(hugeResultReason, Repeated('r', 64));
    all.emplace_back("v38-result-reason-length-max", hugeResultReason);

    Bytes garbageResult = ListChallengeAndResult(0xDEADBEEF);
    PutReason(garbageResult, "\x1B]0;owned\x07");
    all.emplace_back("v38-result-garbage", garbageResult);

    all.emplace_back("v38-types-255-unknown", OfferList("RFB 003.008\n", Repeated('\x80', 255)));
    Bytes noneLast = Repeated('\x80', 254);
    noneLast.push_back(SecurityNone);
    Bytes noneLastOf255 = OfferList("RFB 003.008\n", noneLast);
    PutU32(noneLastOf255, 0);
    PutBytes(noneLastOf255, test::ServerInit(Width, Height, test::Format32(), "desk"));
    all.emplace_back("v38-types-255-none-last", noneLastOf255);
    return all;
}

} // namespace corvex::viewer::fuzz
