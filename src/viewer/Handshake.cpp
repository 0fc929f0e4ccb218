/*
 * Drives the RFB handshake one step at a time: HandshakeStep dispatches on sessionState_, and each
 * Read method either returns false without advancing when its bytes are not all buffered, or takes
 * its field, answers through messages_ and moves sessionState_ on. The steps run in this order:
 * protocol version, security type (a single type in 3.3, otherwise a list, optionally followed by
 * VeNCrypt), the VNC challenge, the security result, ServerInit and the desktop name. A failure
 * ends the session through Abandon with a status line. The last step enters vsRunning, sends the
 * encodings, hands the new FrameBitmap to the display and starts the update flow.
 */
#include "net/TUSocket.h"
#include "viewer/CorvexVNCViewer.h"
#include "viewer/FrameBitmap.h"
#include "viewer/PrintableText.h"
#include "viewer/SecurityChoice.h"
#include "viewer/ServerReason.h"
#include "viewer/auth/VncAuth.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>

namespace corvex::viewer {

namespace {

// Fixed sizes of the handshake's fields in bytes.
constexpr int ProtocolVersionSize = 12;
constexpr int SecurityTypeSize = 4;
constexpr int SecurityResultSize = 4;
// Width and height take 4 bytes, the pixel format with its padding 16, and the name length 4.
constexpr int ServerInitSize = 24;

// "RFB xxx.yyy" and a line feed, with three digits each side of the point: what every RFB
// server opens with. Anything else (a web server's reply, a banner) is not a VNC server.
bool IsRfbVersion(const std::array<char, ProtocolVersionSize>& version) {
    // Each '9' stands for any digit, so "RFB 003.008\n" matches and "RFB 3.8\n" does not.
    constexpr std::string_view Pattern = "RFB 999.999\n";
    for (std::size_t i = 0; i < Pattern.size(); ++i) {
        const bool digitWanted = Pattern[i] == '9';
        const bool digit = version[i] >= '0' && version[i] <= '9';
        // Digit positions accept any digit; every other position must match the pattern's
        // character exactly.
        if (digitWanted ? !digit : version[i] != Pattern[i])
            return false;
    }
    return true;
}

// Uppercase hex without leading zeros: 1 gives "1". Nine characters hold eight digits and the
// terminator.
std::string Hex(std::uint32_t value) {
    char text[9];
    std::snprintf(text, sizeof text, "%X", value);
    return text;
}

} // namespace

bool TCorvexVNCViewer::HandshakeStep() {
    switch (sessionState_) {
    case vsProtocolVersion:
        return ReadProtocolVersion();
    case vsSecurity:
        // vencryptStage_ is Off until VeNCrypt is chosen; after that, the vsSecurity steps belong
        // to the VeNCrypt sub-negotiation.
        return vencryptStage_ == VeNCryptStage::Off ? ReadSecurityType() : ReadVeNCrypt();
    case vsChallenge:
        return ReadChallenge();
    case vsSecurityResult:
        return ReadSecurityResult();
    case vsServerInit:
        return ReadServerInit();
    case vsDesktopName:
        return ReadDesktopName();
    default:
        return false;
    }
}

bool TCorvexVNCViewer::ReadProtocolVersion() {
    std::array<char, ProtocolVersionSize> version;
    if (!recvBuffer_.ReadBytes(version.data(), version.size()))
        return false;
    if (!IsRfbVersion(version))
        return Abandon("Not a VNC server: " +
                       PrintableText(std::string_view(version.data(), version.size())));
    const std::string versionLine(version.begin(), version.end());
    // The answered version decides the later branches: a single security type for 3.3, and a
    // security result after None for 3.8.
    version_ = AnswerTo(versionLine);
    if (!DoStatus("Server Support Version:" + versionLine) || !messages_.ProtocolVersion(version_))
        return false;
    sessionState_ = vsSecurity;
    return true;
}

bool TCorvexVNCViewer::ReadSecurityType() {
    if (version_ != RfbVersion::V3_3)
        return ReadSecurityTypeList();
    // A 3.3 server picks the type itself and sends it as a 4-byte value.
    auto fields = recvBuffer_.Take(SecurityTypeSize);
    if (!fields)
        return false;
    // The type is told by its low byte.
    fields->Skip(3);
    const std::uint8_t type = fields->U8();
    // Only None and VNC authentication are taken on here; neither is encrypted, so an Always
    // policy refuses both.
    if (type == secNone || type == secVncAuth) {
        if (encryption_ == EncryptionPolicy::Always)
            return Abandon(EncryptionRequiredReason("RFB 3.3, " + SecurityName(type)));
        security_.securityType = type;
    }
    switch (type) {
    case secConnectionFailed:
        return Abandon("Connection Fail!");
    case secNone:
        return BeginWithoutAuthentication();
    case secVncAuth:
        if (!DoStatus("VNC authentication is to be used" + std::to_string(lastChunkSize_)))
            return false;
        sessionState_ = vsChallenge;
        return true;
    default:
        return Abandon("Error Authentication Type!");
    }
}

bool TCorvexVNCViewer::ReadSecurityTypeList() {
    std::uint8_t count = 0;
    // The count is only peeked, so nothing is consumed until the whole list is buffered.
    if (!recvBuffer_.PeekByte(count))
        return false;
    // A count of 0 means the server refuses the connection and a reason follows.
    if (count == 0)
        return ReadConnectionFailure();
    // The count byte and then the types: a count of 2 takes 3 bytes.
    auto list = recvBuffer_.Take(1 + std::size_t{count});
    if (!list)
        return false;
    list->Skip(1);
    const std::span<const std::uint8_t> offered(list->Bytes(count), count);
    const std::optional<std::uint8_t> chosen = ChooseSecurityType(offered, encryption_);
    if (!chosen)
        return Abandon(NoSecurityTypeReason(offered, encryption_));
    // The chosen type goes to the server before anything else is done with it.
    if (!messages_.ChosenSecurityType(*chosen))
        return false;
    security_.securityType = *chosen;
    if (*chosen != secVeNCrypt)
        return BeginInClear(*chosen);
    if (!DoStatus("VeNCrypt is to be used"))
        return false;
    // From here on, the vsSecurity steps go to ReadVeNCrypt.
    vencryptStage_ = VeNCryptStage::Version;
    return true;
}

bool TCorvexVNCViewer::BeginInClear(std::uint8_t type) {
    if (!DoStatus(SecurityName(type) + ": not encrypted"))
        return false;
    // Any type other than None goes on to VNC authentication.
    return type == secNone ? BeginWithoutAuthentication() : BeginVncAuthentication();
}

bool TCorvexVNCViewer::BeginVncAuthentication() {
    if (!DoStatus("VNC authentication is to be used"))
        return false;
    sessionState_ = vsChallenge;
    return true;
}

// An empty security type list, followed by the server's reason.
bool TCorvexVNCViewer::ReadConnectionFailure() {
    // The reason follows the single zero count byte. It is only peeked, and consumed up to
    // reason.end once it has all arrived.
    const ServerReason reason = PeekReason(recvBuffer_, 1);
    if (reason.outcome == ServerReason::Incomplete)
        return false;
    if (reason.outcome == ServerReason::TooLong)
        return Abandon(ReasonTooLongStatus(reason.length));
    recvBuffer_.Consume(reason.end);
    // Abandon runs only if the status handler left the session open.
    return DoStatus("Connection Fail!") && Abandon(ReasonStatus(reason.text));
}

bool TCorvexVNCViewer::BeginWithoutAuthentication() {
    if (!DoStatus("no authentication is needed"))
        return false;
    // 3.8 reports the outcome of every security type, this one included.
    if (version_ == RfbVersion::V3_8) {
        sessionState_ = vsSecurityResult;
        return true;
    }
    // Before 3.8 no result follows None, so ClientInit is sent at once.
    if (!messages_.ClientInit(shareDesktop_))
        return false;
    sessionState_ = vsServerInit;
    return true;
}

bool TCorvexVNCViewer::ReadChallenge() {
    VncChallenge challenge;
    if (!recvBuffer_.ReadBytes(challenge.data(), challenge.size()))
        return false;
    // With no stored password, OnPasswordNeeded is raised. A false answer from the handler ends
    // the step.
    if (password_.empty() && !Raise(OnPasswordNeeded))
        return false;
    if (!DoStatus("Send Password!"))
        return false;
    // Marks that a password went out, so that a refused result raises OnAuthFail.
    credentialsSent_ = true;
    if (!messages_.VncAuthResponse(EncryptChallenge(password_, challenge)))
        return false;
    sessionState_ = vsSecurityResult;
    return true;
}

bool TCorvexVNCViewer::ReadSecurityResult() {
    std::array<std::uint8_t, SecurityResultSize> field;
    // Only peeked: in 3.8 a failed result and its reason are consumed together.
    if (!recvBuffer_.PeekBytes(field.data(), field.size()))
        return false;
    const std::uint32_t result = ReadU32(field.data());
    // A failure in 3.8 comes with the server's reason, taken together with the result.
    std::optional<std::string> reason;
    std::size_t resultSize = SecurityResultSize;
    if (result != 0 && version_ == RfbVersion::V3_8) {
        // The reason starts right after the 4-byte result.
        const ServerReason read = PeekReason(recvBuffer_, SecurityResultSize);
        if (read.outcome == ServerReason::Incomplete)
            return false;
        if (read.outcome == ServerReason::TooLong)
            return Abandon(ReasonTooLongStatus(read.length));
        reason = read.text;
        resultSize = read.end;
    }
    // Consumes the result, plus the reason if there is one, only once all of it is buffered.
    recvBuffer_.Consume(resultSize);
    if (!DoStatus("Logon Result:" + Hex(result)))
        return false;
    if (result != 0) {
        // Without a password sent there was none to refuse: the reason says what went wrong.
        if (DoStatus("Logon Fail!") && (!reason || DoStatus(ReasonStatus(*reason))) &&
            (!credentialsSent_ || Raise(OnAuthFail)))
            CloseSocket();
        return false;
    }
    if (!DoStatus("Logon Success!") || !messages_.ClientInit(shareDesktop_))
        return false;
    sessionState_ = vsServerInit;
    // The count of update requests starts again for the session.
    updateRequestCount_ = 0;
    return true;
}

bool TCorvexVNCViewer::ReadServerInit() {
    auto init = recvBuffer_.Take(ServerInitSize);
    if (!init)
        return false;
    const int width = init->U16();
    const int height = init->U16();
    const viewer::PixelFormat serverFormat = viewer::PixelFormat::FromWire(*init);
    viewer::PixelFormat::Padding serverPadding;
    for (std::uint8_t& byte : serverPadding)
        byte = init->U8();
    const std::uint32_t nameLength = init->U32();
    // A refused size is answered before any state of the session changes.
    if (!FrameSizeAccepted(width, height))
        return RefuseFrameSize(width, height);

    frameWidth_ = width;
    frameHeight_ = height;
    // The owner hears of the size before the bitmap is made and may end the session here.
    if (!Raise(OnFrameSize, frameWidth_, frameHeight_))
        return false;
    hostNameLen_ = nameLength;
    serverPixelFormat_ = serverFormat;
    serverPixelFormatPadding_ = serverPadding;
    SetActiveFormat(serverPixelFormat_);
    reader_.Reset();
    sessionState_ = vsDesktopName;
    // An allocation failure is answered like a refused size.
    try {
        frameBitmap_ = std::make_unique<FrameBitmap>(width, height);
    } catch (const std::bad_alloc&) {
        return RefuseFrameSize(width, height);
    }
    return true;
}

bool TCorvexVNCViewer::ReadDesktopName() {
    // Checked before waiting, so an oversized name ends the session at once instead of waiting for
    // bytes that are never buffered.
    if (hostNameLen_ > MaxBufferedMessage)
        return Abandon("Desktop Name Too Long!");
    // Waits until the whole name is buffered.
    if (recvBuffer_.RecvCount() < hostNameLen_)
        return false;
    std::string name(hostNameLen_, '\0');
    recvBuffer_.ReadBytes(name.data(), name.size());
    // The name is cut at its first NUL: "desk\0xx" gives "desk".
    hostName_ = name.substr(0, name.find('\0'));

    // The name goes out only as printable text: a server may put terminal controls in it.
    const std::string shownName = PrintableText(hostName_);
    if (!DoStatus("HostName: " + shownName))
        return false;
    // The 8-bit format is requested when it was asked for, or when the server's own format cannot
    // be decoded.
    if (pixelFormat_ == VNC8Bit || !Decodable(serverPixelFormat_)) {
        if (!SendPixelFormat8Bit())
            return false;
    }
    sessionState_ = vsRunning;
    if (!Raise(OnHostName, shownName) || !Raise(OnConnected))
        return false;
    reader_.Reset();
    serverClipboard_.reset();
    StartUpdateFlow();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!SendEncodings(codec_))
        return false;
    // The display gets the frame only after the encodings have gone out.
    display_.SetFrame(frameBitmap_.get());
    return BeginUpdateFlow();
}

} // namespace corvex::viewer
