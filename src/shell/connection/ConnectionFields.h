#pragma once

#include <QString>

namespace corvex::shell {

// The port typed in the connection dialog: a decimal integer, or 5900 when it is not one.
int PortFromText(const QString& text);

// The text of "Connection &Info": three lines separated by CR LF.
QString ConnectionInfoText(const QString& caption, const QString& server, int port, int width,
                           int height);

} // namespace corvex::shell
