// The core comes first, and with it the whole family, so this header may be included alone.
#include "net/USocket.h"

#ifndef CORVEX_NET_TUSOCKET_H
#define CORVEX_NET_TUSOCKET_H

#include "net/SyncUSocket.h"

namespace corvex::net {

// The concrete socket: the core with the SOCKS client, line mode and synchronous waits.
class TUSocket : public TCustomSyncUSocket {
public:
    explicit TUSocket(void* owner = nullptr) : TCustomSyncUSocket(owner) {}
};

} // namespace corvex::net

#endif
