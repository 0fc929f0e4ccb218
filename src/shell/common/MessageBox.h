#pragma once

#include <QString>
#include <functional>
#include <utility>

class QWidget;

namespace corvex::shell {

enum class MessageIcon { None, Information };

// One modal message with an OK button, or with an action button (such as "Try again") and
// "Close" when an action caption is given.
struct MessageRequest {
    MessageRequest(QWidget* owner, QString caption, QString text, MessageIcon icon,
                   QString action = {})
        : owner(owner), caption(std::move(caption)), text(std::move(text)), icon(icon),
          action(std::move(action)) {}

    QWidget* owner = nullptr;
    QString caption;
    QString text; // lines separated by CR LF
    MessageIcon icon = MessageIcon::None;
    QString action; // the action button's caption; none when empty
};

// Answers a message: true when the action button was chosen.
using MessageHandler = std::function<bool(const MessageRequest&)>;

// Shows a modal message box and returns when it is dismissed: true when the user chose the
// request's action. The box is wide enough for its caption to be read whole in the title bar.
bool ShowMessage(const MessageRequest& request);

// Replaces how messages are shown (tests record them instead of blocking on a modal box).
// Returns the handler in place before; an empty handler restores the modal box.
MessageHandler SetMessageHandler(MessageHandler handler);

} // namespace corvex::shell
