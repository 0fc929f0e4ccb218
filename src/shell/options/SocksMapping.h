#pragma once

#include <QString>

namespace corvex::net {
class TCustomSocksUSocket;
}
namespace corvex::launch {
struct ProxySettings;
}

namespace corvex::shell {

class TOption_F;

// The socket's SOCKS level ("5", "4A", "4") for an item of the version combo box, and back
// (-1 for a level that is none of them).
QString SocksLevelOfItem(int item);
int SocksItemOfLevel(const QString& level);

// Points a control's socket at the proxy of the options dialog's SOCKS box, before a
// connection (the socket forgets its proxy with every close). Unchecked, or checked without
// a host, the socket connects directly. The password is handed on for SOCKS 5 only.
void ApplySocksFrom(const TOption_F& dialog, net::TCustomSocksUSocket& socket);

// Checks the SOCKS box and fills it with a proxy given on the command line.
void SetSocksDialog(TOption_F& dialog, const launch::ProxySettings& proxy);

} // namespace corvex::shell
