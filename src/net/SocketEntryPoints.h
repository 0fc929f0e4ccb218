#pragma once

// The binding's table of entry-point slots, shared by LoadSocketProc and the forwarders.

#include "net/SocketBinding.h"

#include <cstddef>

namespace corvex::net::binding {

enum class Entry : std::size_t {
    WSAStartup,
    WSACleanup,
    WSASetLastError,
    WSAGetLastError,
    WSACancelAsyncRequest,
    WSAAsyncGetHostByName,
    WSAAsyncGetHostByAddr,
    WSAAsyncSelect,
    getservbyname,
    getprotobyname,
    gethostbyname,
    socket,
    shutdown,
    setsockopt,
    sendto,
    send,
    recv,
    recvfrom,
    ntohs,
    listen,
    ioctlsocket,
    inet_ntoa,
    inet_addr,
    htons,
    getsockname,
    getpeername,
    connect,
    closesocket,
    bind,
    accept,
    Count
};

// The slot of an entry point: its address, or null while it has not been looked up.
void*& Slot(Entry entry);
const char* Name(Entry entry);

// The entry point's address, looked up on first use.
template <typename Fn> Fn Bound(Entry entry) {
    void*& slot = Slot(entry);
    if (slot == nullptr) {
        slot = LoadSocketProc(Name(entry));
    }
    return reinterpret_cast<Fn>(slot);
}

} // namespace corvex::net::binding
