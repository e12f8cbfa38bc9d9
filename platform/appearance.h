#pragma once
// Light or dark appearance, read from the application palette at the moment of asking;
// nothing listens for changes.

#include <QColor>

namespace Color {

// True when the palette's window colour is darker than its window-text colour.
bool IsDarkMode();

// The text colour of the current appearance (QPalette::WindowText).
QColor TextColor();

} // namespace Color
