#pragma once

#include <QInputDialog>
#include <memory>

namespace corvex::shell {

// The question for the password a server wants, over the owner and in its font: it names the
// server, echoes nothing of what is typed, and has a fixed size, wide enough for its title.
std::unique_ptr<QInputDialog> PasswordPrompt(QWidget* owner, const QString& server);

} // namespace corvex::shell
