#include "net/TUSocket.h"
#include "viewer/CorvexVNCViewer.h"
#include "viewer/FrameBitmap.h"
#include "viewer/auth/VncAuth.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <new>
#include <string>
#include <thread>

namespace corvex::viewer {

namespace {

constexpr int ProtocolVersionSize = 12;
constexpr int SecurityTypeSize = 4;
constexpr int SecurityResultSize = 4;
constexpr int ServerInitSize = 24;

// Our answer to any offered version: 3.3, ending in a zero byte instead of a line feed.
constexpr std::array<char, ProtocolVersionSize> VersionReply = {'R', 'F', 'B', ' ', '0', '0',
                                                                '3', '.', '0', '0', '3', 0};

enum SecurityType : std::uint8_t { secConnectionFailed = 0, secNone = 1, secVncAuth = 2 };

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
    const std::uint64_t generation = closeCount_;
    DoStatus("Server Support Version:" + std::string(version.begin(), version.end()));
    if (!StillOpen(generation))
        return false;
    SendBytes(VersionReply.data(), VersionReply.size());
    if (!StillOpen(generation))
        return false;
    sessionState_ = vsSecurity;
    return true;
}

bool TCorvexVNCViewer::ReadSecurityType() {
    std::array<std::uint8_t, SecurityTypeSize> type;
    if (!recvBuffer_.ReadBytes(type.data(), type.size()))
        return false;
    const std::uint64_t generation = closeCount_;
    switch (type[3]) {
    case secConnectionFailed:
        return Abandon("Connection Fail!");
    case secNone:
        DoStatus("no authentication is needed");
        if (!StillOpen(generation))
            return false;
        SendClientInit();
        if (!StillOpen(generation))
            return false;
        sessionState_ = vsServerInit;
        return true;
    case secVncAuth:
        DoStatus("VNC authentication is to be used" + std::to_string(lastChunkSize_));
        if (!StillOpen(generation))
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
    const std::uint64_t generation = closeCount_;
    DoStatus("Send Password!");
    if (!StillOpen(generation))
        return false;
    const VncChallenge response = EncryptChallenge(password_, challenge);
    SendBytes(response.data(), static_cast<int>(response.size()));
    if (!StillOpen(generation))
        return false;
    sessionState_ = vsSecurityResult;
    return true;
}

bool TCorvexVNCViewer::ReadSecurityResult() {
    std::array<std::uint8_t, SecurityResultSize> bytes;
    if (!recvBuffer_.ReadBytes(bytes.data(), bytes.size()))
        return false;
    const std::uint64_t generation = closeCount_;
    const std::uint32_t result = ReadU32(bytes.data());
    DoStatus("Logon Result:" + Hex(result));
    if (!StillOpen(generation))
        return false;
    if (result != 0) {
        DoStatus("Logon Fail!");
        if (StillOpen(generation) && OnAuthFail)
            OnAuthFail(*this);
        if (StillOpen(generation))
            socket_->Close();
        return false;
    }
    DoStatus("Logon Success!");
    if (!StillOpen(generation))
        return false;
    SendClientInit();
    if (!StillOpen(generation))
        return false;
    sessionState_ = vsServerInit;
    updateRequestCount_ = 0;
    return true;
}

void TCorvexVNCViewer::SendClientInit() {
    const std::uint8_t shared = shareDesktop_ ? 1 : 0;
    SendBytes(&shared, 1);
}

bool TCorvexVNCViewer::ReadServerInit() {
    std::array<std::uint8_t, ServerInitSize> init;
    if (!recvBuffer_.ReadBytes(init.data(), init.size()))
        return false;
    const int width = ReadU16(init.data());
    const int height = ReadU16(init.data() + 2);
    const std::string sizeText = std::to_string(width) + "x" + std::to_string(height);
    if (width == 0 || height == 0 ||
        static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > MaxFramePixels)
        return Abandon("Unsupported Frame Buffer Size:" + sizeText);

    const std::uint64_t generation = closeCount_;
    frameWidth_ = width;
    frameHeight_ = height;
    if (OnFrameSize)
        OnFrameSize(*this, frameWidth_, frameHeight_);
    if (!StillOpen(generation))
        return false;
    hostNameLen_ = ReadU32(init.data() + 20);
    serverPixelFormat_ = viewer::PixelFormat::FromWire(init.data() + 4);
    SetActiveFormat(serverPixelFormat_);
    rectsTotal_ = 0;
    rectsDone_ = 0;
    decoder_ = nullptr;
    sessionState_ = vsDesktopName;
    try {
        frameBitmap_ = std::make_unique<FrameBitmap>(width, height);
    } catch (const std::bad_alloc&) {
        return Abandon("Unsupported Frame Buffer Size:" + sizeText);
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

    const std::uint64_t generation = closeCount_;
    DoStatus("HostName: " + hostName_);
    if (!StillOpen(generation))
        return false;
    if (pixelFormat_ == VNC8Bit || !Decodable(serverPixelFormat_)) {
        SendPixelFormat8Bit();
        if (!StillOpen(generation))
            return false;
    }
    sessionState_ = vsRunning;
    if (OnHostName)
        OnHostName(*this, hostName_);
    if (!StillOpen(generation))
        return false;
    if (OnConnected)
        OnConnected(*this);
    if (!StillOpen(generation))
        return false;
    msgState_ = msMessageType;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    SendEncodings(codec_);
    if (!StillOpen(generation))
        return false;
    display_.SetFrame(frameBitmap_.get());
    return true;
}

} // namespace corvex::viewer
