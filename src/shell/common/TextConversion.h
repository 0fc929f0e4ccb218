#pragma once

#include <QString>
#include <string>

namespace corvex::shell {

// Text a server chose (desktop name, reasons in status lines): UTF-8 when it is valid
// UTF-8, as most servers send it, otherwise Latin-1.
QString FromServerText(const std::string& text);

} // namespace corvex::shell
