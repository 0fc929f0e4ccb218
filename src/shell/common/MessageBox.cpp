#include "shell/common/MessageBox.h"

#include "shell/common/FormStyle.h"
#include "shell/common/WindowTitle.h"

#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <utility>

namespace corvex::shell {
namespace {

bool ShowModalBox(const MessageRequest& request) {
    QMessageBox box(
        request.icon == MessageIcon::Information ? QMessageBox::Information : QMessageBox::NoIcon,
        WindowTitle(request.caption), QString(request.text).replace(QLatin1String("\r\n"), "\n"),
        QMessageBox::NoButton, request.owner);
    QPushButton* action = nullptr;
    if (request.action.isEmpty()) {
        box.setDefaultButton(box.addButton(QMessageBox::Ok));
    } else {
        action = box.addButton(request.action, QMessageBox::AcceptRole);
        box.setDefaultButton(action);
        box.setEscapeButton(box.addButton(QMessageBox::Close));
    }
    // The box sizes itself to its text; a short text would leave the caption cut in the
    // title bar. Its grid takes a row as wide as the caption needs.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        grid->addItem(new QSpacerItem(TitleBarWidth(box), 0, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    box.exec();
    return action != nullptr && box.clickedButton() == action;
}

MessageHandler& CurrentHandler() {
    static MessageHandler handler;
    return handler;
}

} // namespace

bool ShowMessage(const MessageRequest& request) {
    if (const MessageHandler& handler = CurrentHandler()) {
        return handler(request);
    }
    return ShowModalBox(request);
}

MessageHandler SetMessageHandler(MessageHandler handler) {
    return std::exchange(CurrentHandler(), std::move(handler));
}

} // namespace corvex::shell
