#pragma once

// The socket component family in one header: the core, the SOCKS client, TLS, line mode and
// synchronous waits, each layer in its own folder and built on the one below.

#include "net/sync/SyncUSocket.h"

namespace corvex::net {

// The concrete socket: the core with the SOCKS client, line mode and synchronous waits.
class TUSocket : public TCustomSyncUSocket {
public:
    explicit TUSocket(void* owner = nullptr) : TCustomSyncUSocket(owner) {}
};

} // namespace corvex::net
