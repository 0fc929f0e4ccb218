/*
 * Keeps one process-wide log state, an on flag and an optional sink, made on first use, when the
 * environment is read. DebugLogDiscard writes each line to the sink if one is set, else to stderr.
 * DebugLogCurrentException rethrows the exception in flight to reach its text and passes it on.
 * ScopedDebugLogCapture swaps its own flag and sink in and puts the previous ones back when
 * destroyed, so nested captures must end in reverse order.
 */
#include "net/base/DebugLog.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

namespace corvex::net {

namespace {

constexpr const char* kVariable = "CORVEX_DEBUG_LOG";

bool RequestedByEnvironment() {
    const char* const value = std::getenv(kVariable);
    // An unset variable, an empty value or exactly "0" leave the log off; "1", "yes" or even "00"
    // switch it on.
    return value != nullptr && *value != '\0' && std::string_view(value) != "0";
}

struct Log {
    bool on = RequestedByEnvironment();
    ScopedDebugLogCapture::Sink sink;
};

Log& TheLog() {
    // A function-local static, so the variable is read on the first call and not during static
    // initialisation.
    static Log log;
    return log;
}

} // namespace

bool DebugLogOn() {
    return TheLog().on;
}

void DebugLogDiscard(std::string_view where, std::string_view what) noexcept {
    Log& log = TheLog();
    if (!log.on)
        return;
    if (!log.sink) {
        // The %.*s form takes each view's size, since a string_view need not end in a zero byte.
        std::fprintf(stderr, "corvex-net: discarded in %.*s: %.*s\n",
                     static_cast<int>(where.size()), where.data(), static_cast<int>(what.size()),
                     what.data());
        return;
    }
    // Building the line can throw bad_alloc and the sink can throw anything; either would end the
    // program inside this noexcept function.
    try {
        std::string line = "corvex-net: discarded in ";
        line.append(where).append(": ").append(what);
        log.sink(line);
    } catch (...) {
        // The log must never become a failure of its own.
    }
}

void DebugLogCurrentException(std::string_view where) noexcept {
    const std::exception_ptr current = std::current_exception();
    // Testing the flag first keeps the rethrow off the path when the log is off; outside a catch
    // block current is null.
    if (!DebugLogOn() || !current)
        return;
    try {
        // Rethrowing is the only way to get at the stored exception's type and what() text.
        std::rethrow_exception(current);
    } catch (const std::exception& e) {
        DebugLogDiscard(where, e.what());
    } catch (...) {
        DebugLogDiscard(where, "an exception not derived from std::exception");
    }
}

ScopedDebugLogCapture::ScopedDebugLogCapture(bool on, Sink sink)
    : previousOn_(TheLog().on), previousSink_(std::move(TheLog().sink)) {
    TheLog().on = on;
    TheLog().sink = std::move(sink);
}

ScopedDebugLogCapture::~ScopedDebugLogCapture() {
    TheLog().on = previousOn_;
    TheLog().sink = std::move(previousSink_);
}

} // namespace corvex::net
