#pragma once

// The provider's per-thread last error and the mapping of POSIX error numbers onto the
// socket library's codes.

namespace corvex::net::posix {

// Codes the provider reports besides those the socket component names.
constexpr int WSAEDESTADDRREQ = 10039;
constexpr int WSAEPROTOTYPE = 10041;
constexpr int WSAENOPROTOOPT = 10042;
constexpr int WSAEPROTONOSUPPORT = 10043;
constexpr int WSAESOCKTNOSUPPORT = 10044;
constexpr int WSAEOPNOTSUPP = 10045;
constexpr int WSAEPFNOSUPPORT = 10046;
constexpr int WSAEAFNOSUPPORT = 10047;
constexpr int WSAENETDOWN = 10050;
constexpr int WSAENETRESET = 10052;
constexpr int WSAETOOMANYREFS = 10059;
constexpr int WSAELOOP = 10062;
constexpr int WSAENAMETOOLONG = 10063;
constexpr int WSAEHOSTDOWN = 10064;

int GetLastError();
void SetLastError(int error);

// The code for errno value err (EINPROGRESS gives 10035, as a non-blocking connect reports).
int ErrorFromErrno(int err);
// The code for a getaddrinfo/getnameinfo result (EAI_*).
int ErrorFromLookup(int eai);

// Record error and return SOCKET_ERROR (-1).
int Fail(int error);
// Record the code for errno and return SOCKET_ERROR (-1).
int FailFromErrno();

} // namespace corvex::net::posix
