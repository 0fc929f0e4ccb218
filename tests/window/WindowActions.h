#pragma once

#include <string>
#include <vector>

class QWidget;

namespace corvex::shell::test {

// What the window manager lets the user do with a window (_NET_WM_ALLOWED_ACTIONS, read from
// the display named by DISPLAY): "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_CLOSE", ...
// Empty while the manager has not framed the window.
std::vector<std::string> AllowedActions(const QWidget& window);

} // namespace corvex::shell::test
