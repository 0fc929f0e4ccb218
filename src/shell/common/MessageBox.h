#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace corvex::shell {

enum class MessageIcon { None, Information };

// One modal message with an OK button.
struct MessageRequest {
    QWidget* owner = nullptr;
    QString caption;
    QString text; // lines separated by CR LF
    MessageIcon icon = MessageIcon::None;
};

using MessageHandler = std::function<void(const MessageRequest&)>;

// Shows a modal message box and returns when it is dismissed.
void ShowMessage(const MessageRequest& request);

// Replaces how messages are shown (tests record them instead of blocking on a modal box).
// Returns the handler in place before; an empty handler restores the modal box.
MessageHandler SetMessageHandler(MessageHandler handler);

} // namespace corvex::shell
