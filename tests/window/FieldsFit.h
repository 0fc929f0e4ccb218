#pragma once

#include <QWidget>
#include <vector>

namespace corvex::shell::test {

// Shown by the window manager, the dialog's frame lies on the screen, and each of the fields
// is visible inside the dialog, as large as it asks to be, and clear of the others.
void ExpectFieldsFitOnScreen(QWidget& dialog, const std::vector<QWidget*>& fields);

} // namespace corvex::shell::test
