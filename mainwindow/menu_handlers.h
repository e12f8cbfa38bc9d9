#pragma once
// Menu item names are the only link between an item and its handler. The application, each
// window and any control keep a table from item name to handler; a chosen item goes to the
// focused control, then the active window, then the application.

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QWidget;

class MenuHandlers : public QObject {
    Q_OBJECT

public:
    // Returns true when it handled the item; false lets the next table try.
    using Handler = std::function<bool()>;

    void add(const QString& name, Handler handler);
    bool has(const QString& name) const;
    // The bound names, in the order they were first bound.
    const QStringList& names() const { return mNames; }
    // Runs the handler bound to name; false when none is bound or it declined.
    bool call(const QString& name) const;

    // The application's table; it lives as long as the process.
    static MenuHandlers& application();
    // The table of a window or control, made on first use and destroyed with it.
    static MenuHandlers& of(QWidget* widgetOrWindow);
    // That table if it has one, without making it.
    static MenuHandlers* find(const QWidget* widgetOrWindow);

private:
    explicit MenuHandlers(QObject* owner);

    QHash<QString, Handler> mHandlers;
    QStringList mNames;
};

// Sends the item along the chain: the focused widget and its ancestors up to its window, the
// active window, the application; then, for the Edit items, the focused Qt text widget's own
// undo/cut/copy/paste/delete/select-all; FileQuit closes every window and quits. Returns
// whether something handled it. Handler exceptions propagate: callers from Qt guard them.
bool dispatchMenuItem(const QString& name);

// Whether dispatchMenuItem would handle the item right now; menu actions are enabled by it.
bool wouldHandleMenuItem(const QString& name);

// Keeps action (whose objectName is its item name) enabled exactly when its item would be
// handled: recomputed on focus and active-window changes, when a table changes and when a
// menu is about to show.
void trackMenuAction(QAction* action);
void refreshMenuEnabling();
