#include "net/TUSocket.h"
#include "viewer/CorvexVNCViewer.h"
#include "viewer/FrameBitmap.h"
#include "viewer/PrintableText.h"
#include "viewer/auth/VncAuth.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <new>
#include <string>
#include <string_view>
#include <thread>

namespace corvex::viewer {

namespace {

constexpr int ProtocolVersionSize = 12;
constexpr int SecurityTypeSize = 4;
constexpr int SecurityResultSize = 4;
constexpr int ServerInitSize = 24;

enum SecurityType : std::uint8_t { secConnectionFailed = 0, secNone = 1, secVncAuth = 2 };

// "RFB xxx.yyy" and a line feed, with three digits each side of the point: what every RFB
// server opens with. Anything else (a web server's reply, a banner) is not a VNC server.
bool IsRfbVersion(const std::array<char, ProtocolVersionSize>& version) {
    constexpr std::string_view Pattern = "RFB 999.999\n";
    for (std::size_t i = 0; i < Pattern.size(); ++i) {
        const bool digitWanted = Pattern[i] == '9';
        const bool digit = version[i] >= '0' && version[i] <= '9';
        if (digitWanted ? !digit : version[i] != Pattern[i])
            return false;
    }
    return true;
}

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
        return ReadSecurityType();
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
    if (!DoStatus("Server Support Version:" + std::string(version.begin(), version.end())) ||
        !messages_.ProtocolVersion())
        return false;
    sessionState_ = vsSecurity;
    return true;
}

bool TCorvexVNCViewer::ReadSecurityType() {
    auto fields = recvBuffer_.Take(SecurityTypeSize);
    if (!fields)
        return false;
    // The type is told by its low byte.
    fields->Skip(3);
    switch (fields->U8()) {
    case secConnectionFailed:
        return Abandon("Connection Fail!");
    case secNone:
        if (!DoStatus("no authentication is needed") || !messages_.ClientInit(shareDesktop_))
            return false;
        sessionState_ = vsServerInit;
        return true;
    case secVncAuth:
        if (!DoStatus("VNC authentication is to be used" + std::to_string(lastChunkSize_)))
            return false;
        sessionState_ = vsChallenge;
        return true;
    default:
        return Abandon("Error Authentication Type!");
    }
}

bool TCorvexVNCViewer::ReadChallenge() {
    VncChallenge challenge;
    if (!recvBuffer_.ReadBytes(challenge.data(), challenge.size()))
        return false;
    if (password_.empty() && !Raise(OnPasswordNeeded))
        return false;
    if (!DoStatus("Send Password!"))
        return false;
    if (!messages_.VncAuthResponse(EncryptChallenge(password_, challenge)))
        return false;
    sessionState_ = vsSecurityResult;
    return true;
}

bool TCorvexVNCViewer::ReadSecurityResult() {
    auto fields = recvBuffer_.Take(SecurityResultSize);
    if (!fields)
        return false;
    const std::uint32_t result = fields->U32();
    if (!DoStatus("Logon Result:" + Hex(result)))
        return false;
    if (result != 0) {
        if (DoStatus("Logon Fail!") && Raise(OnAuthFail))
            CloseSocket();
        return false;
    }
    if (!DoStatus("Logon Success!") || !messages_.ClientInit(shareDesktop_))
        return false;
    sessionState_ = vsServerInit;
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
    if (!FrameSizeAccepted(width, height))
        return RefuseFrameSize(width, height);

    frameWidth_ = width;
    frameHeight_ = height;
    if (!Raise(OnFrameSize, frameWidth_, frameHeight_))
        return false;
    hostNameLen_ = nameLength;
    serverPixelFormat_ = serverFormat;
    serverPixelFormatPadding_ = serverPadding;
    SetActiveFormat(serverPixelFormat_);
    reader_.Reset();
    sessionState_ = vsDesktopName;
    try {
        frameBitmap_ = std::make_unique<FrameBitmap>(width, height);
    } catch (const std::bad_alloc&) {
        return RefuseFrameSize(width, height);
    }
    return true;
}

bool TCorvexVNCViewer::ReadDesktopName() {
    if (hostNameLen_ > MaxBufferedMessage)
        return Abandon("Desktop Name Too Long!");
    if (recvBuffer_.RecvCount() < hostNameLen_)
        return false;
    std::string name(hostNameLen_, '\0');
    recvBuffer_.ReadBytes(name.data(), name.size());
    hostName_ = name.substr(0, name.find('\0'));

    // The name goes out only as printable text: a server may put terminal controls in it.
    const std::string shownName = PrintableText(hostName_);
    if (!DoStatus("HostName: " + shownName))
        return false;
    if (pixelFormat_ == VNC8Bit || !Decodable(serverPixelFormat_)) {
        if (!SendPixelFormat8Bit())
            return false;
    }
    sessionState_ = vsRunning;
    if (!Raise(OnHostName, shownName) || !Raise(OnConnected))
        return false;
    reader_.Reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!SendEncodings(codec_))
        return false;
    display_.SetFrame(frameBitmap_.get());
    return true;
}

} // namespace corvex::viewer
