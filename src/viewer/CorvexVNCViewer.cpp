#include "viewer/CorvexVNCViewer.h"

#include "net/TUSocket.h"
#include "viewer/FrameBitmap.h"
#include "viewer/PrintableText.h"
#include "viewer/UpdateTimer.h"

#include <string>
#include <tuple>
#include <utility>

namespace corvex::viewer {

namespace {

// The socket's send-queue block size for this control.
constexpr int SocketSendBlockSize = 65535;

constexpr int HighestPort = 65535;

bool IsBlank(const std::string& text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) > ' ')
            return false;
    return true;
}

} // namespace

TCorvexVNCViewer::TCorvexVNCViewer(ViewerHost& host)
    : host_(host), display_(host), socket_(std::make_unique<net::TUSocket>(this)),
      updateTimer_(std::make_unique<UpdateTimer>([this] { UpdateTimerTick(); })),
      pixels_(viewer::PixelFormat{}) {
    // A close from the display's status line is seen by whoever made the display draw.
    display_.OnStatus = [this](const std::string& text) { std::ignore = DoStatus(text); };
    socket_->OnDataAvailable = [this](net::TCustomUSocket&, std::uint16_t error) {
        SocketDataAvailable(error);
    };
    socket_->OnSessionConnected = [this](net::TCustomUSocket&, std::uint16_t error) {
        SocketSessionConnected(error);
    };
    socket_->OnSessionClosed = [this](net::TCustomUSocket&, std::uint16_t error) {
        SocketSessionClosed(error);
    };
    socket_->OnDnsLookupDone = [this](net::TCustomUSocket&, std::uint16_t error) {
        SocketDnsLookupDone(error);
    };
    socket_->OnTlsHandshakeDone = [this](net::TCustomUSocket&, std::uint16_t error,
                                         const std::string& reason) {
        SocketTlsHandshakeDone(error, reason);
    };
    socket_->SetSendBlockSize(SocketSendBlockSize);
}

TCorvexVNCViewer::~TCorvexVNCViewer() {
    // The socket closes as it goes; nothing of this control may run by then.
    socket_->OnDataAvailable = nullptr;
    socket_->OnSessionConnected = nullptr;
    socket_->OnSessionClosed = nullptr;
    socket_->OnDnsLookupDone = nullptr;
    socket_->OnTlsHandshakeDone = nullptr;
    socket_.reset();
}

void TCorvexVNCViewer::Connect() {
    if (IsBlank(server_)) {
        DoConnectError("Server Address Is Not Set!", {});
        return;
    }
    if (port_ == 0) {
        DoConnectError("Server Port Is Not Set!", {});
        return;
    }
    // The socket would keep the low 16 bits of any other number: another server.
    if (port_ < 0 || port_ > HighestPort) {
        DoConnectError("Server Port Is Out Of Range (1-65535)!", {});
        return;
    }
    // A SOCKS 5 or 4A proxy is given the name, so that it resolves it where it is: a name
    // only the far side of a tunnel knows still reaches its server.
    const std::string& level = socket_->SocksLevel();
    if (!socket_->SocksServer().empty() && (level == "5" || level == "4A")) {
        ConnectTo(server_);
        return;
    }
    ConnectStep([this] { socket_->DnsLookup(server_); });
}

void TCorvexVNCViewer::ConnectStep(const std::function<void()>& step) {
    try {
        step();
    } catch (const net::ESocketException& e) {
        DoConnectError(e.what(), {});
    }
}

void TCorvexVNCViewer::ConnectOver(net::UniqueFd stream) {
    socket_->Adopt(std::move(stream));
    if (SocketConnected())
        SocketSessionConnected(0);
}

void TCorvexVNCViewer::Disconnect() {
    CloseSocket();
}

void TCorvexVNCViewer::CloseSocket() {
    const bool nested = std::exchange(closing_, true);
    socket_->Close();
    closing_ = nested;
}

void TCorvexVNCViewer::SocketDnsLookupDone(std::uint16_t error) {
    if (error != 0) {
        DoConnectError("Dns Lookup Error!", {ConnectFailure::Stage::Lookup, error});
        return;
    }
    ConnectTo(socket_->DnsResult());
}

void TCorvexVNCViewer::ConnectTo(const std::string& address) {
    ConnectStep([&] {
        socket_->SetAddr(address);
        socket_->SetPort(std::to_string(port_));
        socket_->SetProto("tcp");
        socket_->Connect();
    });
}

void TCorvexVNCViewer::SocketSessionConnected(std::uint16_t error) {
    if (error != 0) {
        DoConnectError("Connect Error!Error Number:" + std::to_string(error),
                       {ConnectFailure::Stage::Connect, error});
        return;
    }
    socketOpen_ = true;
    sessionState_ = vsProtocolVersion;
    vencryptStage_ = VeNCryptStage::Off;
    security_ = {};
    credentialsSent_ = false;
    // A new session: its first update request asks for the whole frame.
    updateRequestCount_ = 0;
}

void TCorvexVNCViewer::SocketSessionClosed(std::uint16_t error) {
    ++closeCount_;
    closedByServer_ = socketOpen_ && !closing_;
    closeError_ = error;
    socketOpen_ = false;
    // A TLS session the server broke (bytes in clear inside it, say) ends with its reason.
    if (closedByServer_ && security_.Encrypted() && !socket_->TlsFailure().empty())
        std::ignore = DoStatus("TLS session failed: " + PrintableText(socket_->TlsFailure()));
    if (OnConnectClose)
        OnConnectClose(*this);
    sessionState_ = vsProtocolVersion;
    vencryptStage_ = VeNCryptStage::Off;
    hostName_.clear();
    frameWidth_ = 0;
    frameHeight_ = 0;
    resizedInUpdate_ = false;
    recvBuffer_.Clear();
    reader_.Reset();
    display_.SetFrame(nullptr);
    frameBitmap_.reset();
    host_.ResetCursorShape();
}

bool TCorvexVNCViewer::DoStatus(const std::string& text) {
    return Raise(OnStatus, text);
}

void TCorvexVNCViewer::DoConnectError(const std::string& text, ConnectFailure failure) {
    connectFailure_ = failure;
    if (OnConnectError)
        OnConnectError(*this, text);
}

bool TCorvexVNCViewer::SocketConnected() const {
    return socket_->State() == net::wsConnected;
}

bool TCorvexVNCViewer::SendBytes(std::span<const std::uint8_t> message) {
    // A failed send ends the session inside the socket; the reason is worth a line.
    return StaysOpen([&] {
        try {
            socket_->Send(message.data(), static_cast<int>(message.size()));
        } catch (const net::ESocketException& e) {
            std::ignore = DoStatus(e.what());
        }
    });
}

bool TCorvexVNCViewer::Abandon(const std::string& reason) {
    if (DoStatus(reason))
        CloseSocket();
    return false;
}

} // namespace corvex::viewer
