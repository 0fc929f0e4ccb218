/*
 * Creates a password input dialog without showing it and hands ownership to the caller. It uses
 * the owner's font when there is an owner, the application name as title, hidden echo and a label
 * naming the server. The size is fixed after the label is set, so the label text counts.
 */
#include "shell/common/PasswordPrompt.h"

#include "shell/common/FormStyle.h"

#include <QCoreApplication>
#include <QLineEdit>

namespace corvex::shell {

std::unique_ptr<QInputDialog> PasswordPrompt(QWidget* owner, const QString& server) {
    auto prompt = std::make_unique<QInputDialog>(owner);
    if (owner != nullptr) {
        prompt->setFont(owner->font());
    }
    prompt->setWindowTitle(QCoreApplication::applicationName());
    prompt->setInputMode(QInputDialog::TextInput);
    prompt->setTextEchoMode(QLineEdit::Password);
    prompt->setLabelText(QStringLiteral("Password for %1:").arg(server));
    FixSizeWithRoomForTitle(*prompt);
    return prompt;
}

} // namespace corvex::shell
