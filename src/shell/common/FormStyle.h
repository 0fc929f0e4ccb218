#pragma once

class QWidget;

namespace corvex::shell {

// Gives a window the font of its description: family and character height in pixels.
void SetFormFont(QWidget& form, const char* family, int pixelHeight);

// Moves a top-level window so that it is centred on its screen.
void CentreOnScreen(QWidget& window);

// The width a window needs for the window manager to show its title whole: the title in the
// window's font, bold, beside the title bar's icon and three buttons.
int TitleBarWidth(const QWidget& window);

// Fixes a dialog's size (the window manager then offers neither resizing nor maximising) at
// the size its contents ask for, widened where its title needs more.
void FixSizeWithRoomForTitle(QWidget& dialog);

} // namespace corvex::shell
