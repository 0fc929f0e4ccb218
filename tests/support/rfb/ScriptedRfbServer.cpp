/*
 * Runs a one-session RFB 3.3 server on its own thread for shell tests. Serve accepts clients until
 * one completes log-on and ServerInit, then reads client messages into messages_ until the
 * connection fails. Meanwhile the test thread sends updates and cut text through Write on the same
 * socket. messages_ and challenges_ are shared under mutex_, and client_ and stopping_ are atomics
 * read by both threads. The destructor sets the flag, shuts down the listener and the client,
 * joins, then closes.
 */
#include "rfb/ScriptedRfbServer.h"

#include "rfb/ClientMessages.h"
#include "rfb/Loopback.h"
#include "rfb/ServerBytes.h"
#include "rfb/ServerLogOn.h"
#include "viewer/WireCursor.h"

#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace corvex::shell::test {

using support::RectHeader;
using support::UpdateHeader;
using support::Wire;

namespace {

constexpr std::uint32_t RawEncoding = 0;
constexpr std::uint32_t DesktopSizeEncoding = 0xFFFFFF21; // -223
constexpr std::uint32_t CursorEncoding = 0xFFFFFF11;      // -239

// 32 bits per pixel, depth 24, little-endian, true colour, 255/255/255 at 16/8/0.
constexpr std::uint8_t Format[16] = {32, 24, 0, 1, 0, 255, 0, 255, 0, 255, 16, 8, 0, 0, 0, 0};

// Pixels 0x00RRGGBB in the format above.
void AppendPixels(Wire& out, const std::vector<std::uint32_t>& pixels) {
    for (const std::uint32_t pixel : pixels) {
        out.Pixel(pixel, 4);
    }
}

// One field at an offset of a message; throws when the message ends before it.
template <class Read>
auto ReadAt(const std::vector<std::uint8_t>& bytes, std::size_t at, Read read) {
    // Reads through WireCursor and checks Overrun afterwards, so a short message throws instead of
    // returning a partial value.
    viewer::WireCursor in(bytes.data(), bytes.size());
    in.Skip(at);
    const auto value = read(in);
    if (in.Overrun()) {
        throw std::out_of_range("a field past the end of the message");
    }
    return value;
}

} // namespace

std::uint32_t ReadU32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return ReadAt(bytes, at, [](viewer::WireCursor& in) { return in.U32(); });
}

std::uint16_t ReadU16(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return ReadAt(bytes, at, [](viewer::WireCursor& in) { return in.U16(); });
}

ScriptedRfbServer::ScriptedRfbServer(int width, int height, std::string name, std::string password,
                                     int port, support::LoopbackFamily family)
    : width_(width), height_(height), name_(std::move(name)), password_(std::move(password)) {
    auto listening = static_cast<std::uint16_t>(port);
    // Backlog 2; a port of 0 comes back as the one the system chose.
    listener_ = support::ListenOnLoopback(listening, 2, family);
    port_ = listening;
    // The thread starts last, after listener_ and port_ are set.
    thread_ = std::thread([this] { Serve(); });
}

ScriptedRfbServer::~ScriptedRfbServer() {
    // Set before the shutdowns, so that Serve, woken by a failed accept or by a connection that
    // still came in, sees the flag and returns.
    stopping_ = true;
    ::shutdown(listener_.get(), SHUT_RDWR);
    Disconnect();
    thread_.join();
    // client_ is closed only after the join, so the thread never reads from a closed descriptor.
    if (client_ >= 0) {
        ::close(client_);
    }
}

void ScriptedRfbServer::Serve() {
    const support::ClientExchange exchange{
        [this](void* data, std::size_t size) { return ReadExactly(data, size); },
        [this](const std::vector<std::uint8_t>& bytes) { return Write(bytes); }};
    for (;;) {
        const int client = ::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            return;
        }
        // The new client replaces the old one, whose socket is closed here; Write and ReadExactly
        // use whatever client_ holds.
        const int previous = client_.exchange(client);
        if (previous >= 0) {
            ::close(previous);
        }
        if (stopping_) {
            return;
        }
        // Clients that leave before the session began (a refused password among them) make
        // way for the next one.
        if (support::ServeLogOn(exchange, password_,
                                [this] {
                                    // Counted under the lock because ChallengesSent reads it from
                                    // the test thread.
                                    std::lock_guard lock(mutex_);
                                    ++challenges_;
                                }) &&
            support::ServeInit(exchange, support::ServerInit(width_, height_, Format, name_))) {
            break;
        }
    }
    // Reads messages until the client leaves, the socket fails or a message of length 0 ends it.
    while (ReadMessage()) {
    }
}

int ScriptedRfbServer::ChallengesSent() const {
    std::lock_guard lock(mutex_);
    return challenges_;
}

bool ScriptedRfbServer::ReadExactly(void* data, std::size_t size) {
    auto* out = static_cast<std::uint8_t*>(data);
    while (size > 0) {
        const ssize_t got = ::recv(client_, out, size, 0);
        if (got <= 0) {
            return false;
        }
        out += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

bool ScriptedRfbServer::ReadMessage() {
    ClientMessage message;
    if (!ReadExactly(&message.type, 1)) {
        return false;
    }
    message.bytes.push_back(message.type);
    // The length is computed again after each read, so a length that grows once more of the
    // message is known is still read in full. The loop ends when the bytes reach that length.
    for (std::size_t length = support::ClientMessageLength(message.bytes);
         length > message.bytes.size(); length = support::ClientMessageLength(message.bytes)) {
        const std::size_t at = message.bytes.size();
        message.bytes.resize(length);
        if (!ReadExactly(message.bytes.data() + at, length - at)) {
            return false;
        }
    }
    // A length of 0 stops all further reading, and the message is not recorded.
    if (support::ClientMessageLength(message.bytes) == 0) {
        return false;
    }
    std::lock_guard lock(mutex_);
    messages_.push_back(std::move(message));
    return true;
}

bool ScriptedRfbServer::Write(const std::vector<std::uint8_t>& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // Blocking send; MSG_NOSIGNAL turns a departed client into a false return instead of a
        // SIGPIPE. The Send methods ignore the result.
        const ssize_t n = ::send(client_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

void ScriptedRfbServer::SendRect(int x, int y, int w, int h, std::uint32_t encoding,
                                 const Wire& payload) {
    Wire update;
    // One rectangle per update: the count 1, then the rectangle's header and its payload.
    update.Append(UpdateHeader(1))
        .Append(RectHeader(static_cast<unsigned>(x), static_cast<unsigned>(y),
                           static_cast<unsigned>(w), static_cast<unsigned>(h), encoding))
        .Append(payload.Bytes());
    Write(update.Bytes());
}

void ScriptedRfbServer::SendDesktopSize(int w, int h) {
    SendRect(0, 0, w, h, DesktopSizeEncoding, Wire());
}

void ScriptedRfbServer::SendDesktopLayout(int reason, int status, int w, int h,
                                          std::uint32_t screenId) {
    constexpr std::uint32_t ExtendedDesktopSizeEncoding = 0xFFFFFECC; // -308
    Wire screens;
    // ExtendedDesktopSize body: a screen count and 3 padding bytes, then one screen of id, x 0, y
    // 0, width, height and flags 0.
    screens.U8(1).Repeat(0, 3); // one screen, padding
    screens.U32(screenId).U16(0).U16(0).U16(static_cast<std::uint32_t>(w));
    screens.U16(static_cast<std::uint32_t>(h)).U32(0);
    // In this encoding, the rectangle's x and y carry the reason and the status, as the RFB
    // extension defines.
    SendRect(reason, status, w, h, ExtendedDesktopSizeEncoding, screens);
}

void ScriptedRfbServer::SendCursorShape(int hotX, int hotY, int w, int h,
                                        const std::vector<std::uint32_t>& pixels,
                                        const std::vector<std::uint8_t>& mask) {
    Wire payload;
    AppendPixels(payload, pixels);
    payload.Append(mask);
    SendRect(hotX, hotY, w, h, CursorEncoding, payload);
}

void ScriptedRfbServer::SendRawRect(int x, int y, int w, int h,
                                    const std::vector<std::uint32_t>& pixels) {
    Wire payload;
    AppendPixels(payload, pixels);
    SendRect(x, y, w, h, RawEncoding, payload);
}

void ScriptedRfbServer::SendCutText(const std::string& latin1) {
    // Plain ServerCutText: type 3, three padding bytes, a positive length and the Latin-1 text.
    Write(Wire()
              .U8(3)
              .Repeat(0, 3)
              .U32(static_cast<std::uint32_t>(latin1.size()))
              .Text(latin1)
              .Bytes());
}

void ScriptedRfbServer::Disconnect() {
    if (client_ >= 0) {
        ::shutdown(client_, SHUT_RDWR);
    }
}

std::vector<ClientMessage> ScriptedRfbServer::Messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
}

std::vector<ClientMessage> ScriptedRfbServer::MessagesOfType(std::uint8_t type) const {
    std::vector<ClientMessage> selected;
    // Messages() returns a copy taken under the lock, so filtering and moving out of it need no
    // lock.
    for (ClientMessage& message : Messages()) {
        if (message.type == type) {
            selected.push_back(std::move(message));
        }
    }
    return selected;
}

} // namespace corvex::shell::test
