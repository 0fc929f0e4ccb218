#pragma once

#include "launch/ServerAddress.h"

#include <QString>
#include <cstdint>

namespace corvex::shell {

// The port field's text before anything is typed in it.
inline constexpr int DefaultPortField = launch::FirstDisplayPort;

// The server the connection dialog's host and port fields name. The host field takes what the
// command line takes (HOST, HOST:DISPLAY, HOST::PORT, an IPv6 address in brackets); HOST alone
// goes to the port field's port. A port in the host field is used when the port field is
// empty, holds its default or the same port. Otherwise, or when either field holds something
// else than a port, the one line that says what is wrong.
launch::ParseResult<launch::ServerAddress> ServerFromFields(const QString& host,
                                                            const QString& port);

// The line and message shown when the server ends a session; a socket error code other
// than 0 adds what it means.
QString ServerClosedText(std::uint16_t error);

} // namespace corvex::shell
