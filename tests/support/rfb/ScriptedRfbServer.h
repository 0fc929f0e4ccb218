#pragma once

#include "net/base/UniqueFd.h"
#include "rfb/Loopback.h"
#include "wire/ByteWriter.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace corvex::shell::test {

// One message the client sent: its type and all of its bytes.
struct ClientMessage {
    std::uint8_t type = 0;
    std::vector<std::uint8_t> bytes;
};

// An RFB 3.3 server on a loopback port (127.0.0.1, or ::1 alone) for one session: a 32-bit
// true-colour frame (red in bits 16-23) of the given size and name, with no authentication or,
// given a password, VNC authentication (clients that leave before answering the challenge make
// way for the next one). It records every client message; the test sends updates and clipboard
// text whenever it likes. A port of 0 is chosen by the system; another one is that of an
// earlier server, started again.
class ScriptedRfbServer {
public:
    ScriptedRfbServer(int width, int height, std::string name, std::string password = {},
                      int port = 0, support::LoopbackFamily family = support::LoopbackFamily::Ipv4);
    ~ScriptedRfbServer();
    ScriptedRfbServer(const ScriptedRfbServer&) = delete;
    ScriptedRfbServer& operator=(const ScriptedRfbServer&) = delete;

    int Port() const { return port_; }

    // A FramebufferUpdate with one Raw rectangle; pixels are 0x00RRGGBB, row by row.
    void SendRawRect(int x, int y, int w, int h, const std::vector<std::uint32_t>& pixels);
    // A FramebufferUpdate with one DesktopSize rectangle: the frame's new size.
    void SendDesktopSize(int w, int h);
    // A FramebufferUpdate with one ExtendedDesktopSize rectangle: why it comes (0: the
    // server's own change, 1: an answer to the client), the answer, and a desktop of one
    // screen with this id.
    void SendDesktopLayout(int reason, int status, int w, int h, std::uint32_t screenId);
    // A FramebufferUpdate with one Cursor rectangle: pixels 0x00RRGGBB row by row, then the
    // mask's bytes.
    void SendCursorShape(int hotX, int hotY, int w, int h, const std::vector<std::uint32_t>& pixels,
                         const std::vector<std::uint8_t>& mask);
    void SendCutText(const std::string& latin1);
    // Ends the session from the server's side.
    void Disconnect();

    // How many clients were sent the challenge.
    int ChallengesSent() const;
    std::vector<ClientMessage> Messages() const;
    // The messages of one type, in order.
    std::vector<ClientMessage> MessagesOfType(std::uint8_t type) const;

private:
    void Serve();
    bool ReadExactly(void* data, std::size_t size);
    bool ReadMessage();
    bool Write(const std::vector<std::uint8_t>& bytes);
    // A FramebufferUpdate with one rectangle.
    void SendRect(int x, int y, int w, int h, std::uint32_t encoding, const support::Wire& payload);

    const int width_;
    const int height_;
    const std::string name_;
    const std::string password_;
    net::UniqueFd listener_;
    std::atomic<int> client_{-1};
    std::atomic<bool> stopping_{false};
    int port_ = 0;
    mutable std::mutex mutex_;
    std::vector<ClientMessage> messages_;
    int challenges_ = 0;
    std::thread thread_;
};

// Big-endian readers for message bytes.
std::uint32_t ReadU32(const std::vector<std::uint8_t>& bytes, std::size_t at);
std::uint16_t ReadU16(const std::vector<std::uint8_t>& bytes, std::size_t at);

} // namespace corvex::shell::test
