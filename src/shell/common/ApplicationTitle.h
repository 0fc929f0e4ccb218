#pragma once

namespace corvex::shell {

// The program's title: the application name, the connection dialog's caption and the
// caption of its message dialogs.
inline constexpr char ApplicationTitle[] = "Corvex VNC Viewer";
// With the application name, where the user's settings are kept.
inline constexpr char OrganisationName[] = "Corvex";

} // namespace corvex::shell
