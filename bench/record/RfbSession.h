#pragma once

#include "rfb/Loopback.h"
#include "streams/StreamFormat.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace corvex::bench {

// A recording client of a VNC server on 127.0.0.1: the RFB 3.3 handshake without
// authentication (shared session), then the client messages a viewer sends, and every byte
// the server sends after ServerInit and the desktop name, undecoded. Throws
// std::runtime_error when the server refuses or the connection fails.
class RfbSession {
public:
    explicit RfbSession(std::uint16_t port);

    const std::string& ServerVersion() const { return serverVersion_; }
    const std::string& DesktopName() const { return desktopName_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    const support::StreamFormat& ServerFormat() const { return serverFormat_; }

    void SetPixelFormat(const support::StreamFormat& format);
    void SetEncodings(const std::vector<int>& encodings);
    void RequestUpdate(bool incremental);

    // Appends whatever the server sends until the deadline to bytes; false once the server
    // has closed the connection.
    bool ReceiveUntil(std::chrono::steady_clock::time_point deadline,
                      std::vector<std::uint8_t>& bytes);

private:
    void Send(const std::vector<std::uint8_t>& message);

    support::UniqueFd fd_;
    std::string serverVersion_;
    std::string desktopName_;
    int width_ = 0;
    int height_ = 0;
    support::StreamFormat serverFormat_;
};

} // namespace corvex::bench
