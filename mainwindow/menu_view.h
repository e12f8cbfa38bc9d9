#pragma once
// Qt views of the menu model. Every QAction carries its item's Name as objectName, is
// enabled exactly when something would handle it, and dispatches through menu_handlers.h.

#include <QKeySequence>
#include <QString>

class MenuItem;
class QMenuBar;
class QWidget;

// "Cmd+O" gives Ctrl+O (Qt shows Ctrl as Cmd on macOS); a repeated modifier counts once, so
// "Cmd+Cmd+Q" gives Ctrl+Q. An empty text gives no shortcut.
QKeySequence shortcutFromText(const QString& text);

// A menu bar with one menu per child of model. A null parent gives the parentless bar that
// serves as the application's menu bar on macOS.
QMenuBar* buildMenuBar(const MenuItem& model, QWidget* parent);

// For windows that show no bar of their own: the items' actions of the shared bar
// (mbMain::instance()) are added to the window so their shortcuts still work there.
void installMenuActions(QWidget* window);
void installMenuActions(const MenuItem& model, QWidget* window);
