#pragma once

#include <QString>
#include <cstdint>

namespace corvex::shell {

// The port typed in the connection dialog: a decimal integer, or 5900 when it is not one.
int PortFromText(const QString& text);

// The line and message shown when the server ends a session; a socket error code other
// than 0 adds what it means.
QString ServerClosedText(std::uint16_t error);

} // namespace corvex::shell
