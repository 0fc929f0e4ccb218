#pragma once

#include <QString>

namespace corvex::shell {

// A window's title that names the program after what the window shows, such as
// "ux82 - Corvex VNC Viewer"; the program's name alone for an empty subject or the
// program's own name.
QString WindowTitle(const QString& subject);

} // namespace corvex::shell
