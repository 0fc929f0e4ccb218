#pragma once

#include <QString>

namespace corvex::viewer {
struct SessionSecurity;
}

namespace corvex::shell {

// A window's title that names the program after what the window shows, such as
// "ux82 - Corvex VNC Viewer"; the program's name alone for an empty subject or the
// program's own name.
QString WindowTitle(const QString& subject);

// A session's window: the desktop's name and the program's, then how the session is
// protected, such as "ux82 - Corvex VNC Viewer (encrypted)".
QString SessionWindowTitle(const QString& desktopName, const viewer::SessionSecurity& security);

} // namespace corvex::shell
