#pragma once

namespace corvex::shell {

// The program's title: the application name, the connection dialog's caption and the
// caption of its message dialogs.
inline constexpr char ApplicationTitle[] = "Corvex VNC Viewer";

} // namespace corvex::shell
