#pragma once

// An opt-in trace of the exceptions the socket family catches and drops by design: with the
// environment variable CORVEX_DEBUG_LOG set to anything but "" or "0" when the log is first
// consulted, each drop writes one line to stderr:
//     corvex-net: discarded in <where>: <the exception's what()>
// Off by default; it never changes what the sockets do. Only exception texts are written,
// and no exception of the family carries a password.

#include <functional>
#include <string_view>

namespace corvex::net {

// Whether the log is on; the environment is read once.
bool DebugLogOn();

// One line for an exception dropped at where.
void DebugLogDiscard(std::string_view where, std::string_view what) noexcept;
// The same for the exception being handled (nothing outside a catch block).
void DebugLogCurrentException(std::string_view where) noexcept;

// Tests: while alive, switches the log on or off and hands every line (without its line
// break) to sink instead of stderr.
class ScopedDebugLogCapture {
public:
    using Sink = std::function<void(std::string_view line)>;
    ScopedDebugLogCapture(bool on, Sink sink);
    ~ScopedDebugLogCapture();
    ScopedDebugLogCapture(const ScopedDebugLogCapture&) = delete;
    ScopedDebugLogCapture& operator=(const ScopedDebugLogCapture&) = delete;

private:
    bool previousOn_;
    Sink previousSink_;
};

} // namespace corvex::net
