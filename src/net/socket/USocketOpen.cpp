// The steps every way of opening a socket shares: the check that it is free, the platform
// handle, options and the events selected.

#include "net/socket/USocket.h"

namespace corvex::net {

// Returns the name paired with the first false flag, in the order given, so a caller can report
// the earliest missing setting; nullptr when every flag is set or the list is empty.
const char*
TCustomUSocket::FirstMissing(std::initializer_list<std::pair<bool, const char*>> settings) {
    for (const auto& [set, name] : settings) {
        if (!set)
            return name;
    }
    return nullptr;
}

// A socket counts as in use only when it has a live handle and a state other than wsClosed; the
// error is then reported under the operation's name, and true tells the caller to stop.
bool TCustomUSocket::InUse(const std::string& operation) {
    if (socketHandle_ == INVALID_SOCKET || state_ == wsClosed)
        return false;
    ReportError(operation + ": Socket already in use");
    return true;
}

bool TCustomUSocket::OpenHandle(const char* funcName) {
    // Cleared before the new handle exists, so bytes queued on an earlier connection are never
    // sent on this one.
    ClearSendQueue();
    // The address family comes from remoteSockAddr_, so what ResolveAddr stored there decides
    // between an IPv4 and an IPv6 handle.
    socketHandle_ = ws::socket(remoteSockAddr_.Family(), socketType_, protoNumber_);
    return Succeeded(socketHandle_ != INVALID_SOCKET, funcName);
}

bool TCustomUSocket::SelectEvents(long events, const char* funcName) {
    // Stored before the call, so eventMask_ holds the requested mask even when WSAAsyncSelect
    // fails.
    eventMask_ = events;
    return Succeeded(ws::WSAAsyncSelect(socketHandle_, NotifyWindow(), MsgSocketEvent,
                                        eventMask_) != SOCKET_ERROR,
                     funcName);
}

// Reports nothing on failure; SetOption wraps it in Succeeded with a function name.
bool TCustomUSocket::OptionSet(int level, int name, int value) {
    return ws::setsockopt(socketHandle_, level, name, reinterpret_cast<const char*>(&value),
                          sizeof value) != SOCKET_ERROR;
}

bool TCustomUSocket::SetOption(int level, int name, int value, const char* funcName) {
    return Succeeded(OptionSet(level, name, value), funcName);
}

bool TCustomUSocket::SetDirectOption(int level, int name, const void* value, int size,
                                     const char* funcName) {
    return Succeeded(direct::setsockopt(socketHandle_, level, name, static_cast<const char*>(value),
                                        size) != SOCKET_ERROR,
                     funcName);
}

bool TCustomUSocket::ReleaseAndReport(const char* funcName) {
    // Saved and restored around the release, so ReportSocketError reads the code of the failed
    // call and not one left by releasing the handle.
    const int code = ws::WSAGetLastError();
    ReleaseHandleQuietly();
    ws::WSASetLastError(code);
    ReportSocketError(funcName);
    return false;
}

} // namespace corvex::net
