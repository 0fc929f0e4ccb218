#pragma once

// The POSIX provider's entry points, with the meaning the socket library gives them. They
// are reached through the binding (LoadSocketProc and the forwarders) or, for the two
// direct calls, straight.

#include "net/binding/SocketBinding.h"

namespace corvex::net::posix {

// Whether WSAStartup has succeeded more often than WSACleanup; if not, records
// WSANOTINITIALISED.
bool CheckStarted();

int WSAStartup(std::uint16_t version, WSAData* data);
int WSACleanup();
void WSASetLastError(int error);
int WSAGetLastError();
int WSACancelAsyncRequest(TLookupHandle request);
TLookupHandle WSAAsyncGetHostByName(TWindow window, std::uint32_t msg, const char* name, char* buf,
                                    int buflen);
TLookupHandle WSAAsyncGetHostByAddr(TWindow window, std::uint32_t msg, const char* addr, int len,
                                    int type, char* buf, int buflen);
int WSAAsyncSelect(TSocket s, TWindow window, std::uint32_t msg, long events);
ServEnt* getservbyname(const char* name, const char* proto);
ProtoEnt* getprotobyname(const char* name);
HostEnt* gethostbyname(const char* name);
TSocket socket(int af, int type, int protocol);
int shutdown(TSocket s, int how);
int setsockopt(TSocket s, int level, int optname, const char* optval, int optlen);
int sendto(TSocket s, const char* buf, int len, int flags, const SockAddr* to, int tolen);
int send(TSocket s, const char* buf, int len, int flags);
int recv(TSocket s, char* buf, int len, int flags);
int recvfrom(TSocket s, char* buf, int len, int flags, SockAddr* from, int* fromlen);
std::uint16_t ntohs(std::uint16_t v);
int listen(TSocket s, int backlog);
int ioctlsocket(TSocket s, long cmd, std::uint32_t* argp);
char* inet_ntoa(InAddr in);
std::uint32_t inet_addr(const char* cp);
std::uint16_t htons(std::uint16_t v);
int getsockname(TSocket s, SockAddr* name, int* namelen);
int getpeername(TSocket s, SockAddr* name, int* namelen);
int connect(TSocket s, const SockAddr* name, int namelen);
int closesocket(TSocket s);
int bind(TSocket s, const SockAddr* name, int namelen);
TSocket accept(TSocket s, SockAddr* addr, int* addrlen);

// Closes every socket and forgets every outstanding lookup (the last WSACleanup).
void CloseAllSockets();
void ForgetAllLookups();

} // namespace corvex::net::posix
