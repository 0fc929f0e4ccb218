/*
 * Builds named byte streams that a VNC server would send to the viewer, from the version text
 * through security negotiation, ServerInit and a first update. Small helpers each return or extend
 * a Bytes, in the order the bytes go on the wire: the version with the chosen type or a type list,
 * a challenge and result, a length-prefixed reason, and a ServerInit with a chosen name length.
 * The public functions compose these pieces into well-formed, refused, cut-off and hostile
 * handshakes. The VeNCrypt streams are grouped by the encryption policy the viewer must run under
 * to read them.
 */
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

// Frame of the well-formed sessions; FirstUpdate's 2x2 rectangle fits inside 16x8.
constexpr int Width = 16;
constexpr int Height = 8;
// Security type numbers as they go on the wire.
constexpr std::uint32_t SecurityFailed = 0;
constexpr std::uint32_t SecurityNone = 1;
constexpr std::uint32_t SecurityVncAuth = 2;

// Version 3.3 and the security type the server chose.
Bytes Offer(std::uint32_t securityType) {
    // A 3.3 server names one type as a 32-bit value instead of sending a list.
    Bytes out = test::ServerVersion("RFB 003.003\n");
    PutU32(out, securityType);
    return out;
}

// A length-prefixed reason.
void PutReason(Bytes& out, const char* reason) {
    // The text goes into a scratch buffer first, so the prefix equals exactly the number of bytes
    // PutText produced.
    Bytes text;
    PutText(text, reason);
    PutU32(out, static_cast<std::uint32_t>(text.size()));
    PutBytes(out, text);
}

// The challenge of VNC authentication and the server's verdict.
Bytes ChallengeAndResult(std::uint32_t result) {
    // Only the server's side is recorded; the viewer's 16-byte response is not part of the stream.
    Bytes out = Offer(SecurityVncAuth);
    // Sixteen varied challenge bytes; the product is truncated to a byte.
    for (std::uint8_t i = 0; i < 16; ++i)
        out.push_back(static_cast<std::uint8_t>(0x5A ^ (i * 37)));
    // Zero means success; any other value is a failure.
    PutU32(out, result);
    return out;
}

// One Raw rectangle over the top left corner, in the 32-bit format.
Bytes FirstUpdate() {
    // 2x2 pixels at 4 bytes each is 16 bytes of Raw data.
    Bytes out = test::UpdateHeader(1);
    PutBytes(out, test::RectHeader(0, 0, 2, 2, EncodingRaw));
    for (std::uint8_t i = 0; i < 2 * 2 * 4; ++i)
        out.push_back(static_cast<std::uint8_t>(i * 29));
    return out;
}

// ServerInit in the 32-bit format announcing a name of nameLength bytes, of which only the
// given ones follow.
Bytes ServerInitNaming(int width, int height, std::uint32_t nameLength, const Bytes& name) {
    // ServerInit is built with an empty name and its last 4 bytes are dropped; with no name bytes,
    // those 4 bytes are the zero name length. The caller's length then replaces it. For example, a
    // length of 1000 with 10 name bytes announces far more than follows.
    Bytes out = test::ServerInit(width, height, test::Format32(), "");
    out.resize(out.size() - 4);
    PutU32(out, nameLength);
    PutBytes(out, name);
    return out;
}

// A 3.7 or 3.8 server's version and its list of security types.
Bytes OfferList(const char* version, const Bytes& types) {
    Bytes out = test::ServerVersion(version);
    // The count is a single byte, so a list holds at most 255 types; the callers stay within that.
    test::PutU8(out, static_cast<unsigned>(types.size()));
    PutBytes(out, types);
    return out;
}

// A 3.8 server offering an unknown type, VNC authentication and None; the challenge and the
// result.
Bytes ListChallengeAndResult(std::uint32_t result) {
    // The viewer must pass over the first type. The stream then goes on as if VNC authentication
    // was picked.
    Bytes out = OfferList("RFB 003.008\n", {5, SecurityVncAuth, SecurityNone});
    for (std::uint8_t i = 0; i < 16; ++i)
        out.push_back(static_cast<std::uint8_t>(0xA5 ^ (i * 53)));
    PutU32(out, result);
    return out;
}

// The security exchange followed by ServerInit and a first update.
Bytes ThenRunning(Bytes security) {
    // Takes the security bytes by value and returns them with a 16x8 "desk" ServerInit and the
    // first update appended, so the stream reaches the running state.
    PutBytes(security, test::ServerInit(Width, Height, test::Format32(), "desk"));
    PutBytes(security, FirstUpdate());
    return security;
}

Bytes Repeated(char c, std::size_t count) {
    return Bytes(count, static_cast<std::uint8_t>(c));
}

// Wire values of the VeNCrypt security type and of the subtypes used here.
constexpr std::uint8_t SecurityVeNCrypt = 19;
constexpr std::uint32_t SubtypePlain = 256;
constexpr std::uint32_t SubtypeTlsNone = 257;
constexpr std::uint32_t SubtypeTlsVnc = 258;
constexpr std::uint32_t SubtypeX509Vnc = 261;
constexpr std::uint32_t SubtypeX509Plain = 262;

// A server offering VeNCrypt among other types, at this VeNCrypt version.
Bytes VeNCryptOffer(const char* rfbVersion, std::uint8_t major, std::uint8_t minor) {
    Bytes out = OfferList(rfbVersion, {SecurityVeNCrypt, SecurityVncAuth, SecurityNone});
    // After the type list, the server sends its own VeNCrypt version as a major and a minor byte.
    test::PutU8(out, major);
    test::PutU8(out, minor);
    return out;
}

// Version 0.2 accepted, and the subtype list.
Bytes VeNCryptSubtypes(const char* rfbVersion, const std::vector<std::uint32_t>& subtypes) {
    Bytes out = VeNCryptOffer(rfbVersion, 0, 2);
    // Zero is the server's status after the version exchange, before the count byte and the 32-bit
    // subtypes.
    test::PutU8(out, 0);
    test::PutU8(out, static_cast<unsigned>(subtypes.size()));
    for (const std::uint32_t subtype : subtypes)
        PutU32(out, subtype);
    return out;
}

// The subtype acknowledged, and the start of a TLS ClientHello's answer that never comes whole.
Bytes ThenTls(Bytes negotiation) {
    // Acknowledges the subtype. The record header that follows announces 0x2A = 42 bytes, but only
    // one byte comes, so the TLS handshake cannot complete.
    test::PutU8(negotiation, 1);
    PutBytes(negotiation, {0x16, 0x03, 0x03, 0x00, 0x2A, 0x02});
    return negotiation;
}

} // namespace

NamedStreams HandshakeSessions() {
    NamedStreams all;
    // Under 3.3, security None has no result, so ServerInit follows the type at once.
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
    // Only 7 of the 16 challenge bytes arrive before the stream ends.
    PutBytes(cutShort, Repeated('c', 7));
    all.emplace_back("vncauth-cut-short", cutShort);

    // Type 0 in 3.3 is followed by a length-prefixed reason instead of ServerInit.
    Bytes refused = Offer(SecurityFailed);
    PutReason(refused, "Too many security failures");
    all.emplace_back("connection-failed", refused);

    Bytes unknownType = Offer(16);
    // Eight zero bytes follow the unrecognised type, so the stream does not end right at it.
    PutBytes(unknownType, Repeated('\0', 8));
    all.emplace_back("unknown-security", unknownType);

    Bytes none38 = OfferList("RFB 003.008\n", {SecurityNone});
    // Unlike 3.7 below, a 3.8 server sends a 32-bit result even for None; the 0 here lets
    // ServerInit follow.
    PutU32(none38, 0);
    all.emplace_back("v38-none", ThenRunning(none38));
    all.emplace_back("v37-none", ThenRunning(OfferList("RFB 003.007\n", {SecurityNone})));

    const Bytes vncAuth38 = ThenRunning(ListChallengeAndResult(0));
    all.emplace_back("v38-vncauth", vncAuth38);

    Bytes failed38 = ListChallengeAndResult(1);
    PutReason(failed38, "Authentication failed");
    all.emplace_back("v38-vncauth-failed", failed38);

    // A count of zero followed by a reason is how a server refuses every type.
    Bytes emptyList = OfferList("RFB 003.008\n", {});
    PutReason(emptyList, "No configured security type is supported");
    all.emplace_back("v38-empty-list", emptyList);

    Bytes notVnc;
    // The peer's first line is not an RFB version line.
    PutText(notVnc, "SSH-2.0-OpenSSH_9.2p1\r\n");
    all.emplace_back("bad-version", notVnc);

    // Colour-mapped: the viewer asks for 8-bit true colour; the name ends at its zero byte.
    PixelFormat colourMapped = test::TrueColour(8, 8, 0, 0, 0, 0, 0, 0);
    // The maximums are all zero and true colour is cleared, so the server announces a
    // colour-mapped format.
    colourMapped.trueColour = 0;
    Bytes mapped = Offer(SecurityNone);
    // The length constructor keeps all 11 bytes, including the embedded zero; a plain C string
    // would stop at "desk".
    PutBytes(mapped,
             test::ServerInit(Width, Height, colourMapped, std::string("desk\0hidden", 11)));
    all.emplace_back("colourmapped-name", mapped);

    Bytes longName = Offer(SecurityNone);
    // Name length and bytes agree at 4000.
    const Bytes name = Repeated('n', 4000);
    PutBytes(longName,
             ServerInitNaming(Width, Height, static_cast<std::uint32_t>(name.size()), name));
    PutBytes(longName, FirstUpdate());
    all.emplace_back("long-name", longName);
    return all;
}

std::vector<PolicyStreams> VeNCryptHandshakes() {
    // Every subtype from 256 to 262.
    const std::vector<std::uint32_t> all{256, 257, 258, 259, 260, 261, 262};
    PolicyStreams prefer{EncryptionPolicy::Prefer, {}};
    prefer.streams.emplace_back("v38-vencrypt-x509plain",
                                ThenTls(VeNCryptSubtypes("RFB 003.008\n", all)));
    prefer.streams.emplace_back(
        "v37-vencrypt-tlsvnc",
        ThenTls(VeNCryptSubtypes("RFB 003.007\n", {SubtypeTlsVnc, SubtypeTlsNone})));
    PolicyStreams always{EncryptionPolicy::Always, {}};
    always.streams.emplace_back("v38-vencrypt-always-tlsnone",
                                ThenTls(VeNCryptSubtypes("RFB 003.008\n", {SubtypeTlsNone})));
    PolicyStreams never{EncryptionPolicy::Never, {}};
    // Under the Never policy, this and the next stream use no TLS bytes, and the 32-bit result
    // comes straight after the subtype list.
    Bytes plain = VeNCryptSubtypes("RFB 003.008\n", {SubtypeX509Vnc, SubtypePlain});
    PutU32(plain, 0);
    never.streams.emplace_back("v38-vencrypt-plain", ThenRunning(plain));
    Bytes plainRefused = VeNCryptSubtypes("RFB 003.007\n", {SubtypePlain});
    // Under 3.7, a failed result carries no reason, so the stream ends here.
    PutU32(plainRefused, 1);
    never.streams.emplace_back("v37-vencrypt-plain-refused", plainRefused);
    return {prefer, always, never};
}

std::vector<PolicyStreams> HostileVeNCryptHandshakes() {
    PolicyStreams prefer{EncryptionPolicy::Prefer, {}};
    // Version 0.1 is offered, and nothing follows.
    prefer.streams.emplace_back("vencrypt-version-0.1", VeNCryptOffer("RFB 003.008\n", 0, 1));
    Bytes later = VeNCryptOffer("RFB 003.008\n", 9, 9);
    // Where VeNCryptSubtypes writes 0 after the version, this stream writes 1.
    test::PutU8(later, 1);
    prefer.streams.emplace_back("vencrypt-version-9.9", later);
    prefer.streams.emplace_back("vencrypt-no-subtypes", VeNCryptSubtypes("RFB 003.008\n", {}));
    prefer.streams.emplace_back(
        "vencrypt-255-unknown-subtypes",
        VeNCryptSubtypes("RFB 003.008\n", std::vector<std::uint32_t>(255, 0xFFFFFFFF)));
    Bytes refused = VeNCryptSubtypes("RFB 003.008\n", {SubtypeX509Plain});
    // Zero where ThenTls writes 1 as the acknowledgement.
    test::PutU8(refused, 0);
    prefer.streams.emplace_back("vencrypt-subtype-refused", refused);
    Bytes clear = VeNCryptSubtypes("RFB 003.008\n", {SubtypeTlsVnc});
    test::PutU8(clear, 1);
    // TLS is acknowledged, but a plain ServerInit follows instead of TLS bytes.
    PutBytes(clear, test::ServerInit(Width, Height, test::Format32(), "desk"));
    prefer.streams.emplace_back("vencrypt-clear-after-ack", clear);
    PolicyStreams always{EncryptionPolicy::Always, {}};
    // Under Always, the only subtype offered is Plain, which has no TLS.
    always.streams.emplace_back("vencrypt-always-plain-only",
                                VeNCryptSubtypes("RFB 003.008\n", {SubtypePlain}));
    // No VeNCrypt at all, only VNC authentication and None.
    Bytes noEncryption = OfferList("RFB 003.008\n", {SecurityVncAuth, SecurityNone});
    always.streams.emplace_back("always-vncauth-and-none", noEncryption);
    return {prefer, always};
}

NamedStreams HostileHandshakes() {
    NamedStreams all;
    // Each input is a 3.3 None handshake with the given ServerInit, followed by the first update,
    // and is appended to all through the captured reference.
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
    // The largest size that 16-bit fields allow.
    init("frame-huge", 65535, 65535, 4, desk);
    // One byte past the viewer's limit is announced, but only 64 bytes follow.
    init("name-too-long", Width, Height, TCorvexVNCViewer::MaxBufferedMessage + 1,
         Repeated('n', 64));
    init("name-length-max", Width, Height, 0xFFFFFFFF, Repeated('n', 64));
    init("name-cut-short", Width, Height, 1000, Repeated('n', 10));

    Bytes hugeListReason = OfferList("RFB 003.008\n", {});
    // An empty type list whose reason announces 2^32 - 1 bytes, with only 64 present.
    PutU32(hugeListReason, 0xFFFFFFFF);
    PutBytes(hugeListReason, Repeated('r', 64));
    all.emplace_back("v38-list-reason-length-max", hugeListReason);

    Bytes hugeResultReason = ListChallengeAndResult(1);
    // The same announced length, after a failed result.
    PutU32(hugeResultReason, 0xFFFFFFFF);
    PutBytes(hugeResultReason, Repeated('r', 64));
    all.emplace_back("v38-result-reason-length-max", hugeResultReason);

    // A result that is neither 0 nor 1, with a reason made of non-printable bytes.
    Bytes garbageResult = ListChallengeAndResult(0xDEADBEEF);
    PutReason(garbageResult, "\x1B]0;owned\x07");
    all.emplace_back("v38-result-garbage", garbageResult);

    // 255 types, all the same unlisted value.
    all.emplace_back("v38-types-255-unknown", OfferList("RFB 003.008\n", Repeated('\x80', 255)));
    // The only usable type is the 255th, so the list must be read to its end; result 0 and a
    // ServerInit follow.
    Bytes noneLast = Repeated('\x80', 254);
    noneLast.push_back(SecurityNone);
    Bytes noneLastOf255 = OfferList("RFB 003.008\n", noneLast);
    PutU32(noneLastOf255, 0);
    PutBytes(noneLastOf255, test::ServerInit(Width, Height, test::Format32(), "desk"));
    all.emplace_back("v38-types-255-none-last", noneLastOf255);
    return all;
}

} // namespace corvex::viewer::fuzz
