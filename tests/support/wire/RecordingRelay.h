#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>
#include <string_view>
#include <thread>
#include <vector>

namespace corvex::support {

// A relay on a free loopback port that passes one connection through to a loopback target
// port and keeps every byte that crosses it, each way, as a listener on the wire would see
// them.
class RecordingRelay {
public:
    explicit RecordingRelay(int targetPort);
    ~RecordingRelay();
    RecordingRelay(const RecordingRelay&) = delete;
    RecordingRelay& operator=(const RecordingRelay&) = delete;

    bool Listening() const { return port_ > 0; }
    int Port() const { return port_; }
    // Once the client is gone: waits up to limit until the relayed connection has ended;
    // whether it has or none was made.
    bool WaitForEnd(std::chrono::milliseconds limit);
    std::vector<std::uint8_t> FromClient() const;
    std::vector<std::uint8_t> FromServer() const;

private:
    void Run(int targetPort);
    void Relay(int client, int server);

    int listener_ = -1;
    int port_ = 0;
    int stopPipe_[2] = {-1, -1};
    mutable std::mutex mutex_;
    std::condition_variable ended_;
    bool accepted_ = false;
    bool finished_ = false;
    std::vector<std::uint8_t> fromClient_;
    std::vector<std::uint8_t> fromServer_;
    std::thread thread_; // last: starts once everything it uses is there
};

// Whether the text appears in the bytes as they are (an empty text never does).
bool HoldsText(std::span<const std::uint8_t> bytes, std::string_view text);

} // namespace corvex::support
