/*
 * Both functions read QGuiApplication's palette on every call, so a changed palette shows at once.
 */
#include "platform/appearance.h"

#include <QGuiApplication>
#include <QPalette>

namespace Color {

bool IsDarkMode() {
    const QPalette palette = QGuiApplication::palette();
    // Equal lightness counts as light.
    return palette.color(QPalette::Window).lightnessF() <
           palette.color(QPalette::WindowText).lightnessF();
}

QColor TextColor() {
    return QGuiApplication::palette().color(QPalette::WindowText);
}

} // namespace Color
