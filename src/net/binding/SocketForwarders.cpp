// One forwarder per entry point: binds it by name on first use, then calls it.

#include "net/binding/SocketBinding.h"
#include "net/binding/SocketEntryPoints.h"

namespace corvex::net {

namespace ws {

int WSAStartup(std::uint16_t version, WSAData* data) {
    return binding::Call<PFN_WSAStartup, binding::Entry::WSAStartup>(version, data);
}

int WSACleanup() {
    return binding::Call<PFN_WSACleanup, binding::Entry::WSACleanup>();
}

void WSASetLastError(int error) {
    binding::Call<PFN_WSASetLastError, binding::Entry::WSASetLastError>(error);
}

int WSAGetLastError() {
    return binding::Call<PFN_WSAGetLastError, binding::Entry::WSAGetLastError>();
}

int WSACancelAsyncRequest(TLookupHandle request) {
    return binding::Call<PFN_WSACancelAsyncRequest, binding::Entry::WSACancelAsyncRequest>(request);
}

TLookupHandle WSAAsyncGetHostByName(TWindow window, std::uint32_t msg, const char* name, char* buf,
                                    int buflen) {
    return binding::Call<PFN_WSAAsyncGetHostByName, binding::Entry::WSAAsyncGetHostByName>(
        window, msg, name, buf, buflen);
}

TLookupHandle WSAAsyncGetHostByAddr(TWindow window, std::uint32_t msg, const char* addr, int len,
                                    int type, char* buf, int buflen) {
    return binding::Call<PFN_WSAAsyncGetHostByAddr, binding::Entry::WSAAsyncGetHostByAddr>(
        window, msg, addr, len, type, buf, buflen);
}

int WSAAsyncSelect(TSocket s, TWindow window, std::uint32_t msg, long events) {
    return binding::Call<PFN_WSAAsyncSelect, binding::Entry::WSAAsyncSelect>(s, window, msg,
                                                                             events);
}

ServEnt* getservbyname(const char* name, const char* proto) {
    return binding::Call<PFN_getservbyname, binding::Entry::getservbyname>(name, proto);
}

ProtoEnt* getprotobyname(const char* name) {
    return binding::Call<PFN_getprotobyname, binding::Entry::getprotobyname>(name);
}

HostEnt* gethostbyname(const char* name) {
    return binding::Call<PFN_gethostbyname, binding::Entry::gethostbyname>(name);
}

TSocket socket(int af, int type, int protocol) {
    return binding::Call<PFN_socket, binding::Entry::socket>(af, type, protocol);
}

int shutdown(TSocket s, int how) {
    return binding::Call<PFN_shutdown, binding::Entry::shutdown>(s, how);
}

int setsockopt(TSocket s, int level, int optname, const char* optval, int optlen) {
    return binding::Call<PFN_setsockopt, binding::Entry::setsockopt>(s, level, optname, optval,
                                                                     optlen);
}

int sendto(TSocket s, const char* buf, int len, int flags, const SockAddr* to, int tolen) {
    return binding::Call<PFN_sendto, binding::Entry::sendto>(s, buf, len, flags, to, tolen);
}

int send(TSocket s, const char* buf, int len, int flags) {
    return binding::Call<PFN_send, binding::Entry::send>(s, buf, len, flags);
}

int recv(TSocket s, char* buf, int len, int flags) {
    return binding::Call<PFN_recv, binding::Entry::recv>(s, buf, len, flags);
}

int recvfrom(TSocket s, char* buf, int len, int flags, SockAddr* from, int* fromlen) {
    return binding::Call<PFN_recvfrom, binding::Entry::recvfrom>(s, buf, len, flags, from, fromlen);
}

std::uint16_t ntohs(std::uint16_t v) {
    return binding::Call<PFN_ntohs, binding::Entry::ntohs>(v);
}

int listen(TSocket s, int backlog) {
    return binding::Call<PFN_listen, binding::Entry::listen>(s, backlog);
}

int ioctlsocket(TSocket s, long cmd, std::uint32_t* argp) {
    return binding::Call<PFN_ioctlsocket, binding::Entry::ioctlsocket>(s, cmd, argp);
}

char* inet_ntoa(InAddr in) {
    return binding::Call<PFN_inet_ntoa, binding::Entry::inet_ntoa>(in);
}

std::uint32_t inet_addr(const char* cp) {
    return binding::Call<PFN_inet_addr, binding::Entry::inet_addr>(cp);
}

std::uint16_t htons(std::uint16_t v) {
    return binding::Call<PFN_htons, binding::Entry::htons>(v);
}

int getsockname(TSocket s, SockAddr* name, int* namelen) {
    return binding::Call<PFN_getsockname, binding::Entry::getsockname>(s, name, namelen);
}

int getpeername(TSocket s, SockAddr* name, int* namelen) {
    return binding::Call<PFN_getpeername, binding::Entry::getpeername>(s, name, namelen);
}

int connect(TSocket s, const SockAddr* name, int namelen) {
    return binding::Call<PFN_connect, binding::Entry::connect>(s, name, namelen);
}

int closesocket(TSocket s) {
    return binding::Call<PFN_closesocket, binding::Entry::closesocket>(s);
}

int bind(TSocket s, const SockAddr* name, int namelen) {
    return binding::Call<PFN_bind, binding::Entry::bind>(s, name, namelen);
}

TSocket accept(TSocket s, SockAddr* addr, int* addrlen) {
    return binding::Call<PFN_accept, binding::Entry::accept>(s, addr, addrlen);
}

} // namespace ws

} // namespace corvex::net
