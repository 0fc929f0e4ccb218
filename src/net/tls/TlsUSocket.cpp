#include "net/tls/TlsUSocket.h"

namespace corvex::net {

TCustomTlsUSocket::TCustomTlsUSocket(void* owner) : TCustomSocksUSocket(owner) {}

TCustomTlsUSocket::~TCustomTlsUSocket() = default;

void TCustomTlsUSocket::StartTls(const TlsClientSettings&) {
    if (!Raise(OnTlsHandshakeDone, std::uint16_t{1}, std::string("TLS is not built yet")))
        return;
}

bool TCustomTlsUSocket::TlsStarted() const {
    return false;
}

} // namespace corvex::net
