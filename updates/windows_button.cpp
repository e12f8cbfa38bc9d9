/*
 * Raises Open only on the button's first show; mbOpened makes every later show skip it.
 */
#include "updates/windows_button.h"

#include "platform/guard.h"

WindowsButton::WindowsButton(QWidget* parent) : QPushButton(parent) {}

void WindowsButton::Event_Open() {
    emit Open(this);
}

void WindowsButton::showEvent(QShowEvent* event) {
    QPushButton::showEvent(event);
    if (mbOpened)
        return;
    // Set before the call, so a show triggered while Open runs returns early.
    mbOpened = true;
    Guarded(QStringLiteral("Opening a button"), [this] { Event_Open(); });
}
