#include "shell/common/MessageBox.h"

#include "shell/common/WindowTitle.h"

#include <QMessageBox>
#include <utility>

namespace corvex::shell {
namespace {

void ShowModalBox(const MessageRequest& request) {
    QMessageBox box(
        request.icon == MessageIcon::Information ? QMessageBox::Information : QMessageBox::NoIcon,
        WindowTitle(request.caption), QString(request.text).replace(QLatin1String("\r\n"), "\n"),
        QMessageBox::Ok, request.owner);
    box.exec();
}

MessageHandler& CurrentHandler() {
    static MessageHandler handler;
    return handler;
}

} // namespace

void ShowMessage(const MessageRequest& request) {
    if (const MessageHandler& handler = CurrentHandler()) {
        handler(request);
    } else {
        ShowModalBox(request);
    }
}

MessageHandler SetMessageHandler(MessageHandler handler) {
    return std::exchange(CurrentHandler(), std::move(handler));
}

} // namespace corvex::shell
