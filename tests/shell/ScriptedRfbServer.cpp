/*
 * Plays a small RFB server on a loopback port for viewer tests. The constructor binds a
 * kernel-chosen port and starts a thread running Serve. Serve accepts connections until one gets
 * through LogOn, a version 3.3 greeting with VNC authentication when a password is set. It then
 * reads the client's init byte, sends ServerInit and parses client messages into a list that tests
 * read under the mutex. The test thread injects server messages through Write on the current
 * client socket while that thread reads. The destructor shuts both sockets down so the blocking
 * calls in Serve return before the join.
 */
#include "ScriptedRfbServer.h"

#include "viewer/auth/VncAuth.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace corvex::shell::test {
namespace {

// Writes the low 16 bits big-endian and drops any higher bits, for example 0x1234 → 0x12, 0x34.
void PutU16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

// Big-endian as two halves, for example 0xFFFFFF21 → FF FF FF 21.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    PutU16(out, v >> 16);
    PutU16(out, v & 0xFFFFu);
}

} // namespace

// Big-endian read at offset at. bytes.at throws std::out_of_range if fewer than four bytes remain.
std::uint32_t ReadU32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return (std::uint32_t{ReadU16(bytes, at)} << 16) | ReadU16(bytes, at + 2);
}

// For example {0x01, 0x02} at 0 gives 0x0102.
std::uint16_t ReadU16(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return static_cast<std::uint16_t>((bytes.at(at) << 8) | bytes.at(at + 1));
}

// The address is value-initialised, so sin_port is 0 and the kernel picks a free port, which
// getsockname then reads back. Any failure throws before the thread exists.
ScriptedRfbServer::ScriptedRfbServer(int width, int height, std::string name, std::string password)
    : width_(width), height_(height), name_(std::move(name)), password_(std::move(password)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener_, 2) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("scripted server: cannot listen");
    }
    port_ = ntohs(address.sin_port);
    // The thread starts last so that listener_ and port_ are already set when Serve runs.
    thread_ = std::thread([this] { Serve(); });
}

// stopping_ is set before the shutdowns, so a connection accepted during teardown makes Serve
// return. The shutdowns unblock accept and recv in the server thread, so the join can finish.
ScriptedRfbServer::~ScriptedRfbServer() {
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    Disconnect();
    thread_.join();
    ::close(listener_);
    if (client_ >= 0) {
        ::close(client_);
    }
}

void ScriptedRfbServer::Serve() {
    for (;;) {
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            return;
        }
        // Stores the new socket before anything else. A connection that failed LogOn is closed
        // here, so reads and writes always use the latest connection.
        const int previous = client_.exchange(client);
        if (previous >= 0) {
            ::close(previous);
        }
        if (stopping_) {
            return;
        }
        // Another connection is accepted only when LogOn failed, that is, when the client hung up
        // during the version or authentication exchange.
        if (LogOn()) {
            break;
        }
    }
    // The client's init byte, the shared flag. It is read and ignored.
    std::uint8_t shared = 0;
    if (!ReadExactly(&shared, 1)) {
        return;
    }
    // ServerInit layout: width, height, the 16-byte pixel format, then the name's length and
    // bytes.
    std::vector<std::uint8_t> init;
    PutU16(init, static_cast<std::uint32_t>(width_));
    PutU16(init, static_cast<std::uint32_t>(height_));
    // 32 bits per pixel, depth 24, little-endian, true colour, 255/255/255 at 16/8/0.
    const std::uint8_t format[16] = {32, 24, 0, 1, 0, 255, 0, 255, 0, 255, 16, 8, 0, 0, 0, 0};
    init.insert(init.end(), std::begin(format), std::end(format));
    PutU32(init, static_cast<std::uint32_t>(name_.size()));
    init.insert(init.end(), name_.begin(), name_.end());
    Write(init);
    // Runs until the client closes, sends an unknown type, or the socket is shut down.
    while (ReadMessage()) {
    }
}

bool ScriptedRfbServer::LogOn() {
    // Always offers 3.3, where the server alone picks the security type as a U32. The client's
    // 12-byte version is read but not checked.
    const std::string version = "RFB 003.003\n";
    Write({version.begin(), version.end()});
    std::uint8_t clientVersion[12];
    if (!ReadExactly(clientVersion, sizeof clientVersion)) {
        return false;
    }
    std::vector<std::uint8_t> security;
    // Without a password the server sends type 1 and nothing more. Version 3.3 sends no result
    // word for this type.
    if (password_.empty()) {
        PutU32(security, 1); // no authentication
        Write(security);
        return true;
    }
    PutU32(security, 2); // VNC authentication
    // A fixed challenge, so the expected response follows from the password alone. challenges_
    // counts each time it is sent.
    const viewer::VncChallenge challenge = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    security.insert(security.end(), challenge.begin(), challenge.end());
    {
        std::lock_guard lock(mutex_);
        ++challenges_;
    }
    Write(security);
    viewer::VncChallenge response{};
    if (!ReadExactly(response.data(), response.size())) {
        return false;
    }
    std::vector<std::uint8_t> result;
    // The result word is 0 for a match and 1 otherwise. LogOn returns true either way, so Serve
    // goes on to read the init byte even after a failed login.
    PutU32(result, response == viewer::EncryptChallenge(password_, challenge) ? 0 : 1);
    Write(result);
    return true;
}

int ScriptedRfbServer::ChallengesSent() const {
    std::lock_guard lock(mutex_);
    return challenges_;
}

// Reads from whichever connection client_ holds now. Returns false on end of stream or error,
// leaving any bytes already read in place.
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

// The type byte is kept at the front of bytes, so offsets match the wire. The SetEncodings count
// sits at 2 and the ClientCutText length at 4. For example, SetEncodings with 3 encodings is 1 + 3
// + 12 = 16 bytes. An unknown type stops reading, because its length cannot be known.
bool ScriptedRfbServer::ReadMessage() {
    ClientMessage message;
    if (!ReadExactly(&message.type, 1)) {
        return false;
    }
    auto more = [&](std::size_t count) {
        const std::size_t at = message.bytes.size();
        message.bytes.resize(at + count);
        return ReadExactly(message.bytes.data() + at, count);
    };
    message.bytes.push_back(message.type);
    bool complete = false;
    switch (message.type) {
    case 0: // SetPixelFormat
        complete = more(19);
        break;
    case 2: // SetEncodings
        // The 3 bytes are the padding and the count; then 4 bytes follow for each encoding.
        complete = more(3) && more(4u * ReadU16(message.bytes, 2));
        break;
    case 3: // FramebufferUpdateRequest
        complete = more(9);
        break;
    case 4: // KeyEvent
        complete = more(7);
        break;
    case 5: // PointerEvent
        complete = more(5);
        break;
    case 6: // ClientCutText
        // The 7 bytes are 3 of padding and the 4-byte length; then the text follows.
        complete = more(7) && more(ReadU32(message.bytes, 4));
        break;
    default:
        return false;
    }
    if (complete) {
        std::lock_guard lock(mutex_);
        messages_.push_back(std::move(message));
    }
    return complete;
}

// Gives up silently on the first failed or zero-length send, leaving the rest unsent.
void ScriptedRfbServer::Write(const std::vector<std::uint8_t>& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(client_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return;
        }
        sent += static_cast<std::size_t>(n);
    }
}

// A one-rectangle FramebufferUpdate: x and y are zero, width and height carry the new size, and no
// pixel data follows.
void ScriptedRfbServer::SendDesktopSize(int w, int h) {
    std::vector<std::uint8_t> update{0, 0};
    PutU16(update, 1);
    PutU16(update, 0);
    PutU16(update, 0);
    PutU16(update, static_cast<std::uint32_t>(w));
    PutU16(update, static_cast<std::uint32_t>(h));
    PutU32(update, 0xFFFFFF21); // DesktopSize, -223
    Write(update);
}

// The hotspot takes the place of x and y. Pixels go out as 4 little-endian bytes each, matching
// the little-endian format in ServerInit, and then the mask. Neither is checked against w and h.
void ScriptedRfbServer::SendCursorShape(int hotX, int hotY, int w, int h,
                                        const std::vector<std::uint32_t>& pixels,
                                        const std::vector<std::uint8_t>& mask) {
    std::vector<std::uint8_t> update{0, 0};
    PutU16(update, 1);
    PutU16(update, static_cast<std::uint32_t>(hotX));
    PutU16(update, static_cast<std::uint32_t>(hotY));
    PutU16(update, static_cast<std::uint32_t>(w));
    PutU16(update, static_cast<std::uint32_t>(h));
    PutU32(update, 0xFFFFFF11); // Cursor, -239
    for (const std::uint32_t pixel : pixels) {
        for (int shift = 0; shift < 32; shift += 8) {
            update.push_back(static_cast<std::uint8_t>(pixel >> shift));
        }
    }
    update.insert(update.end(), mask.begin(), mask.end());
    Write(update);
}

// Pixels go out little-endian as given, with no check that there are w*h of them.
void ScriptedRfbServer::SendRawRect(int x, int y, int w, int h,
                                    const std::vector<std::uint32_t>& pixels) {
    std::vector<std::uint8_t> update{0, 0};
    PutU16(update, 1);
    PutU16(update, static_cast<std::uint32_t>(x));
    PutU16(update, static_cast<std::uint32_t>(y));
    PutU16(update, static_cast<std::uint32_t>(w));
    PutU16(update, static_cast<std::uint32_t>(h));
    PutU32(update, 0); // Raw
    for (const std::uint32_t pixel : pixels) {
        for (int shift = 0; shift < 32; shift += 8) {
            update.push_back(static_cast<std::uint8_t>(pixel >> shift));
        }
    }
    Write(update);
}

// ServerCutText is type 3 with three padding bytes, then the length and the bytes as given.
void ScriptedRfbServer::SendCutText(const std::string& latin1) {
    std::vector<std::uint8_t> message{3, 0, 0, 0};
    PutU32(message, static_cast<std::uint32_t>(latin1.size()));
    message.insert(message.end(), latin1.begin(), latin1.end());
    Write(message);
}

// shutdown rather than close, so a recv blocked in the server thread returns while the descriptor
// stays valid. The destructor closes it afterwards.
void ScriptedRfbServer::Disconnect() {
    if (client_ >= 0) {
        ::shutdown(client_, SHUT_RDWR);
    }
}

// Returns a copy taken under the lock, because Serve may append at the same time.
std::vector<ClientMessage> ScriptedRfbServer::Messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
}

// Filters that copy, moving the matching messages out of it.
std::vector<ClientMessage> ScriptedRfbServer::MessagesOfType(std::uint8_t type) const {
    std::vector<ClientMessage> selected;
    for (ClientMessage& message : Messages()) {
        if (message.type == type) {
            selected.push_back(std::move(message));
        }
    }
    return selected;
}

} // namespace corvex::shell::test
