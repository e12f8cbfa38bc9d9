/*
 * Routes menu items by name to handler tables and keeps tracked menu actions enabled to match.
 * dispatchMenuItem and wouldHandleMenuItem walk the same list of tables from chain(), then fall
 * back to the focused Qt text widget's own editing, and last to FileQuit. trackMenuAction records
 * actions in one static list. Focus changes, window activation, table changes and destroyed tables
 * all go through scheduleRefresh, which merges them into one deferred refreshMenuEnabling. Focus
 * and activation changes trigger refreshes only after watchFocus has run, which the first
 * trackMenuAction call does.
 */
#include "mainwindow/menu_handlers.h"

#include "mainwindow/menu_names.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

bool clipboardHasText() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // A clipboard with no mime data at all counts as having no text, so Paste stays disabled.
    return data != nullptr && data->hasText();
}

// What a focused text widget can do for the Edit items right now, and how.
struct EditTarget {
    bool writable = false;
    bool canUndo = false;
    bool canCopy = false; // a selection that may leave the widget
    bool selection = false;
    bool canPaste = false;
    bool empty = true;
    std::function<void()> undo, cut, copy, paste, del, selectAll;
};

// For a line edit, copying needs Normal echo mode, so a selection in a password-style field can't
// be cut or copied. Paste depends only on the clipboard holding text.
EditTarget editTarget(QLineEdit* edit) {
    EditTarget t;
    t.writable = !edit->isReadOnly();
    t.canUndo = edit->isUndoAvailable();
    t.selection = edit->hasSelectedText();
    t.canCopy = t.selection && edit->echoMode() == QLineEdit::Normal;
    t.canPaste = clipboardHasText();
    t.empty = edit->text().isEmpty();
    t.undo = [edit] { edit->undo(); };
    t.cut = [edit] { edit->cut(); };
    t.copy = [edit] { edit->copy(); };
    t.paste = [edit] { edit->paste(); };
    t.del = [edit] { edit->del(); };
    t.selectAll = [edit] { edit->selectAll(); };
    return t;
}

// Shared by QTextEdit and QPlainTextEdit. Undo state and emptiness come from the document, and
// paste availability from the widget's own canPaste.
template <typename TextWidget> EditTarget editTarget(TextWidget* edit) {
    EditTarget t;
    t.writable = !edit->isReadOnly();
    t.canUndo = edit->document()->isUndoAvailable();
    t.selection = edit->textCursor().hasSelection();
    t.canCopy = t.selection;
    t.canPaste = edit->canPaste();
    t.empty = edit->document()->isEmpty();
    t.undo = [edit] { edit->undo(); };
    t.cut = [edit] { edit->cut(); };
    t.copy = [edit] { edit->copy(); };
    t.paste = [edit] { edit->paste(); };
    // Delete removes only the selected text, and the edited cursor is written back to the widget.
    // With no selection nothing changes, which fits EditClear being possible only with a
    // selection.
    t.del = [edit] {
        QTextCursor cursor = edit->textCursor();
        cursor.removeSelectedText();
        edit->setTextCursor(cursor);
    };
    t.selectAll = [edit] { edit->selectAll(); };
    return t;
}

// The Edit items that fall to the focused Qt widget. Returns whether the widget can do it
// now; runs it as well when run is true.
bool editAction(const EditTarget& t, const QString& name, bool run) {
    struct Item {
        QLatin1StringView name;
        bool possible;
        // A reference into t's functions. items lives only within this call, and t outlives it.
        const std::function<void()>& action;
    };
    const Item items[] = {
        {MenuNames::EditUndo, t.writable && t.canUndo, t.undo},
        {MenuNames::EditCut, t.writable && t.canCopy, t.cut},
        {MenuNames::EditCopy, t.canCopy, t.copy},
        {MenuNames::EditPaste, t.writable && t.canPaste, t.paste},
        {MenuNames::EditClear, t.writable && t.selection, t.del},
        {MenuNames::EditSelectAll, !t.empty, t.selectAll},
    };
    // A name outside these six returns false. When run is false, a possible item returns true
    // without running; this is how wouldHandleMenuItem asks.
    for (const Item& item : items) {
        if (name != item.name)
            continue;
        if (item.possible && run)
            item.action();
        return item.possible;
    }
    return false;
}

bool editFallback(const QString& name, bool run) {
    QWidget* focus = QApplication::focusWidget();
    // Only these three widget types get the fallback. Any other focus widget, or no focus at all,
    // gives false.
    if (auto* edit = qobject_cast<QLineEdit*>(focus))
        return editAction(editTarget(edit), name, run);
    if (auto* edit = qobject_cast<QTextEdit*>(focus))
        return editAction(editTarget(edit), name, run);
    if (auto* edit = qobject_cast<QPlainTextEdit*>(focus))
        return editAction(editTarget(edit), name, run);
    return false;
}

// The tables to ask, in order, each once.
std::vector<const MenuHandlers*> chain() {
    std::vector<const MenuHandlers*> tables;
    // Duplicates are skipped. Take focus in a control with its own table, inside window W, which
    // is also the active window: the list is control, W, application, with W only once.
    auto consider = [&tables](const MenuHandlers* table) {
        if (table != nullptr && std::find(tables.begin(), tables.end(), table) == tables.end())
            tables.push_back(table);
    };
    // The walk stops after the focused widget's own window. Windows that merely own that window
    // are reached only if one of them is the active window.
    for (QWidget* w = QApplication::focusWidget(); w != nullptr; w = w->parentWidget()) {
        consider(MenuHandlers::find(w));
        if (w->isWindow())
            break;
    }
    consider(MenuHandlers::find(QApplication::activeWindow()));
    consider(&MenuHandlers::application());
    return tables;
}

void quitApplication() {
    QApplication::closeAllWindows();
    // A window that refused to close keeps the application running.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Popups, tool tips and a parentless menu bar are not counted as windows that keep the
        // application running.
        if (w->isVisible() && w->isWindow() && w->windowType() != Qt::Popup &&
            w->windowType() != Qt::ToolTip && qobject_cast<QMenuBar*>(w) == nullptr)
            return;
    }
    QCoreApplication::quit();
}

std::vector<QPointer<QAction>>& trackedActions() {
    // A function-local static, so it exists from first use. An entry goes null when its action is
    // destroyed, and refreshMenuEnabling prunes it.
    static std::vector<QPointer<QAction>> actions;
    return actions;
}

// Focus moves in bursts (and during widget destruction); one refresh afterwards is enough.
void scheduleRefresh() {
    static bool scheduled = false;
    // The flag merges every request until the zero-delay timer fires. Without an application
    // instance there is no event loop to post to, so nothing is scheduled.
    if (scheduled || QCoreApplication::instance() == nullptr)
        return;
    scheduled = true;
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        // The flag is cleared before the refresh, so a request made during it schedules a new one.
        scheduled = false;
        refreshMenuEnabling();
    });
}

// QApplication sends WindowActivate and WindowDeactivate whenever its active window changes,
// hiding and closing included; focus can also move inside one window.
class ContextWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if ((type == QEvent::WindowActivate || type == QEvent::WindowDeactivate) &&
            watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
            scheduleRefresh();
        // The base implementation does not consume the event, so it still reaches its target.
        return QObject::eventFilter(watched, event);
    }
};

void watchFocus() {
    static bool watching = false;
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    // With no QApplication there are no widgets to watch. watching stays false, so a later call
    // tries again.
    if (watching || app == nullptr)
        return;
    watching = true;
    // The filter is parented to the application and lives as long as it does.
    app->installEventFilter(new ContextWatcher(app));
    QObject::connect(app, &QApplication::focusChanged, app, [] { scheduleRefresh(); });
}

} // namespace

MenuHandlers::MenuHandlers(QObject* owner) : QObject(owner) {}

void MenuHandlers::add(const QString& name, Handler handler) {
    // A rebound name keeps its first position in names(); only the handler is replaced.
    if (!mHandlers.contains(name))
        mNames.append(name);
    mHandlers.insert(name, std::move(handler));
    // Refreshing at once lets a new binding enable its tracked actions without waiting for a focus
    // change.
    refreshMenuEnabling();
}

bool MenuHandlers::has(const QString& name) const {
    return mHandlers.contains(name);
}

bool MenuHandlers::call(const QString& name) const {
    const auto it = mHandlers.constFind(name);
    // An empty std::function counts as unbound, so the item passes on instead of the call throwing
    // bad_function_call.
    if (it == mHandlers.cend() || !*it)
        return false;
    // A copy, so that a handler that rebinds its own name does not destroy itself mid-call.
    const Handler handler = *it;
    return handler();
}

MenuHandlers& MenuHandlers::application() {
    // Never destroyed: the application's bindings last as long as the process.
    static MenuHandlers* table = new MenuHandlers(nullptr);
    return *table;
}

MenuHandlers& MenuHandlers::of(QWidget* widgetOrWindow) {
    Q_ASSERT(widgetOrWindow != nullptr);
    if (MenuHandlers* table = find(widgetOrWindow))
        return *table;
    // Parented to the widget, so it is destroyed along with it. find locates it again as a direct
    // child.
    auto* table = new MenuHandlers(widgetOrWindow);
    // When the table goes, the actions it enabled are rechecked on the next event-loop turn.
    connect(table, &QObject::destroyed, [] { scheduleRefresh(); });
    return *table;
}

MenuHandlers* MenuHandlers::find(const QWidget* widgetOrWindow) {
    if (widgetOrWindow == nullptr)
        return nullptr;
    // Only direct children count, so a table belonging to a child control is not taken as its
    // parent's.
    return widgetOrWindow->findChild<MenuHandlers*>(QString(), Qt::FindDirectChildrenOnly);
}

bool dispatchMenuItem(const QString& name) {
    // A bound handler that returns false passes the item on to the next table, and then to the
    // fallbacks.
    for (const MenuHandlers* table : chain()) {
        if (table->call(name))
            return true;
    }
    if (editFallback(name, true))
        return true;
    if (name == MenuNames::FileQuit) {
        quitApplication();
        return true;
    }
    return false;
}

bool wouldHandleMenuItem(const QString& name) {
    // This checks only whether a name is bound, not what its handler would return. An item whose
    // handler would decline still shows as enabled.
    for (const MenuHandlers* table : chain()) {
        if (table->has(name))
            return true;
    }
    return editFallback(name, false) || name == MenuNames::FileQuit;
}

void trackMenuAction(QAction* action) {
    watchFocus();
    auto& actions = trackedActions();
    // Each call appends, so an action tracked twice is refreshed twice. Enabling is set now rather
    // than at the first refresh.
    actions.emplace_back(action);
    action->setEnabled(wouldHandleMenuItem(action->objectName()));
}

void refreshMenuEnabling() {
    auto& actions = trackedActions();
    // Destroyed actions are dropped first, so the loop below never dereferences a null QPointer.
    std::erase_if(actions, [](const QPointer<QAction>& action) { return action.isNull(); });
    for (const QPointer<QAction>& action : actions)
        action->setEnabled(wouldHandleMenuItem(action->objectName()));
}
