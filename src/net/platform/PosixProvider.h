#pragma once

// The POSIX provider's entry points, with the meaning the socket library gives them. They
// are reached through the binding (LoadSocketProc and the forwarders) or, for the two
// direct calls, straight.

#include "net/binding/SocketBinding.h"

namespace corvex::net::posix {

// Whether WSAStartup has succeeded more often than WSACleanup; if not, records
// WSANOTINITIALISED.
bool CheckStarted();

// The provider's own function for each entry point, with the binding's signature.
#define CORVEX_SOCKET_ENTRY(name, result, parameters, arguments) result name parameters;
#include "net/binding/SocketEntryPointList.h"
#undef CORVEX_SOCKET_ENTRY

// A connected stream socket made outside the provider, now its own.
TSocket AdoptStream(UniqueFd stream);

// Closes every socket and forgets every outstanding lookup (the last WSACleanup).
void CloseAllSockets();
void ForgetAllLookups();

} // namespace corvex::net::posix
