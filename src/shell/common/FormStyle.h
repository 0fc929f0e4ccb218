#pragma once

class QWidget;

namespace corvex::shell {

// Gives a window the font of its description: family and character height in pixels.
void SetFormFont(QWidget& form, const char* family, int pixelHeight);

// Moves a top-level window so that it is centred on its screen.
void CentreOnScreen(QWidget& window);

} // namespace corvex::shell
