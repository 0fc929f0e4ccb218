#pragma once

#include <QString>

class QWidget;

namespace corvex::shell {

// The room a window's caption needs in the window manager's title bar: the caption in a bold
// face of the window's font (title bars use bold, rarely larger, faces), beside the window
// icon and the manager's buttons. A window at least this wide shows its caption whole.
int TitleRoom(const QWidget& window, const QString& caption);

// Widens a top-level window, before it is first shown, to TitleRoom of its caption.
void KeepTitleWhole(QWidget& window);

} // namespace corvex::shell
