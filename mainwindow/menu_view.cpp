/*
 * Turns the MenuItem model into Qt objects. buildMenuBar makes a QMenuBar with nested QMenus
 * through fillMenu, and installMenuActions flattens the leaf items into window actions through
 * addLeafActions. Every leaf goes through makeAction, which names the action after its item, maps
 * the item's kind to a menu role and sends triggering to dispatchMenuItem under Guarded. It also
 * hands auto-enabled actions to trackMenuAction. Each menu refreshes enabling just before it
 * shows.
 */
#include "mainwindow/menu_view.h"

#include "mainwindow/menu_handlers.h"
#include "mainwindow/menu_model.h"
#include "platform/guard.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QStringList>
#include <QWidget>

// Visible text is English, written as plain literals (no tr()); only the update window's
// localised texts go through a translation lookup.

namespace {

QAction* makeAction(const MenuItem& item, QObject* parent) {
    auto* action = new QAction(item.Text, parent);
    action->setObjectName(item.Name);
    action->setVisible(item.Visible);
    // An unset Shortcut leaves the action without one. A set but empty one parses to an empty key
    // sequence.
    if (item.Shortcut)
        action->setShortcut(shortcutFromText(*item.Shortcut));
    switch (item.kind) {
    case MenuItem::Kind::QuitMenuItem:
        action->setMenuRole(QAction::QuitRole);
        break;
    case MenuItem::Kind::ApplicationMenuItem:
        action->setMenuRole(QAction::ApplicationSpecificRole);
        break;
    case MenuItem::Kind::MenuItem:
        // No guessing from the text: only the kinds above move on macOS.
        action->setMenuRole(QAction::NoRole);
        break;
    }
    // The name is copied into the lambda, so the action does not depend on the model item staying
    // alive.
    const QString name = item.Name;
    QObject::connect(action, &QAction::triggered, action, [name] {
        // Guarded runs the dispatch under a description naming the item. Whether anything handled
        // the item is ignored here.
        Guarded(QStringLiteral("The menu item %1").arg(name), [&name] { dispatchMenuItem(name); });
    });
    if (item.AutoEnabled)
        trackMenuAction(action);
    return action;
}

void fillMenu(QMenu* menu, const MenuItem& model) {
    for (int i = 0; i < model.Count(); ++i) {
        const MenuItem& item = *model.Item(i);
        // Separators still carry Name and Visible, but they get no handler and are not tracked.
        if (item.isSeparator()) {
            QAction* separator = menu->addSeparator();
            separator->setObjectName(item.Name);
            separator->setVisible(item.Visible);
        } else if (item.Count() > 0) {
            // Any item with children becomes a submenu whatever its kind, and its own Shortcut is
            // ignored.
            QMenu* sub = menu->addMenu(item.Text);
            sub->setObjectName(item.Name);
            sub->menuAction()->setVisible(item.Visible);
            QObject::connect(sub, &QMenu::aboutToShow, sub, &refreshMenuEnabling);
            fillMenu(sub, item);
        } else {
            menu->addAction(makeAction(item, menu));
        }
    }
}

// Every leaf at any depth gets a QAction of its own, parented to the window and separate from the
// bar's, and tracked on its own.
void addLeafActions(const MenuItem& model, QWidget* window) {
    for (int i = 0; i < model.Count(); ++i) {
        const MenuItem& item = *model.Item(i);
        if (item.Count() > 0)
            addLeafActions(item, window);
        else if (!item.isSeparator())
            window->addAction(makeAction(item, window));
    }
}

} // namespace

QKeySequence shortcutFromText(const QString& text) {
    // Take "Cmd+Shift+S": it splits into "Cmd", "Shift" and the key "S", giving "Ctrl+Shift+S". An
    // empty text splits into one empty part, so the key is empty and no shortcut results.
    QStringList parts = text.split(QLatin1Char('+'));
    const QString key = parts.takeLast().trimmed();
    if (key.isEmpty())
        return {};
    bool ctrl = false, shift = false, alt = false, meta = false;
    for (const QString& part : parts) {
        const QString modifier = part.trimmed().toLower();
        // Modifier words not listed here are ignored without error.
        if (modifier == QLatin1String("cmd") || modifier == QLatin1String("command"))
            ctrl = true;
        else if (modifier == QLatin1String("shift"))
            shift = true;
        else if (modifier == QLatin1String("option") || modifier == QLatin1String("alt"))
            alt = true;
        else if (modifier == QLatin1String("ctrl") || modifier == QLatin1String("control"))
            meta = true; // the Control key of a Mac keyboard, which Qt calls Meta there
    }
    // Modifiers are rebuilt in a fixed order, Ctrl, Shift, Alt, Meta, whatever order the text
    // used, and each appears at most once.
    QString portable;
    if (ctrl)
        portable += QLatin1String("Ctrl+");
    if (shift)
        portable += QLatin1String("Shift+");
    if (alt)
        portable += QLatin1String("Alt+");
    if (meta)
        portable += QLatin1String("Meta+");
    // PortableText makes the parse independent of the user's locale.
    return QKeySequence(portable + key, QKeySequence::PortableText);
}

QMenuBar* buildMenuBar(const MenuItem& model, QWidget* parent) {
    auto* bar = new QMenuBar(parent);
    for (int i = 0; i < model.Count(); ++i) {
        const MenuItem& item = *model.Item(i);
        // Every top-level child becomes a menu, even one with no children.
        QMenu* menu = bar->addMenu(item.Text);
        menu->setObjectName(item.Name);
        menu->menuAction()->setVisible(item.Visible);
        QObject::connect(menu, &QMenu::aboutToShow, menu, &refreshMenuEnabling);
        fillMenu(menu, item);
    }
    return bar;
}

void installMenuActions(QWidget* window) {
    // Uses the shared bar model, which is built on the first call.
    installMenuActions(mbMain::instance(), window);
}

void installMenuActions(const MenuItem& model, QWidget* window) {
    addLeafActions(model, window);
}
