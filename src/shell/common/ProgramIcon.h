#pragma once

#include <QIcon>

namespace corvex::shell {

// The program's icon, the one its package installs, drawn at the sizes window managers and
// task bars ask for.
QIcon ProgramIcon();

} // namespace corvex::shell
