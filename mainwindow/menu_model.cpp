/*
 * Builds the menu bar model as a tree of MenuItem objects from literal row tables. Each of the
 * File, Edit and Help builders turns its rows into items through makeItem, which picks the
 * subclass from the row's kind. build then attaches those items under the menu it has just added
 * to the bar. The shared bar is created lazily by mbMain::instance, and its constructor fixes the
 * order of the menus.
 */
#include "mainwindow/menu_model.h"

#include "mainwindow/menu_names.h"
#include "platform/errors.h"

#include <initializer_list>

// Visible text is English, written as plain literals (no tr()); only the update window's
// localised texts go through a translation lookup.

namespace {

struct Row {
    MenuItem::Kind kind;
    QLatin1StringView name;
    const char* text;
    const char* shortcut; // nullptr: never assigned (separators)
};

// Plain gets a base MenuItem, as does any value the switch does not list.
std::unique_ptr<MenuItem> makeItem(MenuItem::Kind kind) {
    switch (kind) {
    case MenuItem::Kind::QuitMenuItem:
        return std::make_unique<QuitMenuItem>();
    case MenuItem::Kind::ApplicationMenuItem:
        return std::make_unique<ApplicationMenuItem>();
    case MenuItem::Kind::MenuItem:
        break;
    }
    return std::make_unique<MenuItem>();
}

std::unique_ptr<MenuItem> makeItem(const Row& row) {
    auto item = makeItem(row.kind);
    item->Name = row.name;
    // Every row becomes auto-enabled and visible. An empty shortcut text is still stored, and the
    // view turns it into no shortcut.
    item->AutoEnabled = true;
    item->Text = QString::fromUtf8(row.text);
    item->Visible = true;
    if (row.shortcut != nullptr)
        item->Shortcut = QString::fromUtf8(row.shortcut);
    return item;
}

// The menu's own row goes onto the bar; every other row into the menu, looked up afresh.
void build(MenuItem& bar, const Row& menu, std::initializer_list<Row> items) {
    bar.AddMenu(makeItem(menu));
    const QString menuName = menu.name;
    for (const Row& row : items) {
        // The menu is looked up by name for each row. If the bar already held an item with that
        // Name, Child would return the earlier one and the rows would land there.
        MenuItem* parent = bar.Child(menuName);
        if (parent == nullptr)
            throw NilObjectException("The menu " + menuName.toStdString() + " does not exist");
        parent->AddMenu(makeItem(row));
    }
}

constexpr auto Plain = MenuItem::Kind::MenuItem;
constexpr auto Quit = MenuItem::Kind::QuitMenuItem;
constexpr auto App = MenuItem::Kind::ApplicationMenuItem;

} // namespace

void MenuItem::AddMenu(std::unique_ptr<MenuItem> item) {
    // A null item throws instead of being stored, so every child pointer is non-null, which Child
    // and Item rely on.
    if (!item)
        throw NilObjectException("Cannot add a missing menu item");
    mChildren.push_back(std::move(item));
}

MenuItem* MenuItem::Child(const QString& name) const {
    // A linear search in insertion order; the first child with that name wins.
    for (const auto& child : mChildren) {
        if (child->Name == name)
            return child.get();
    }
    return nullptr;
}

// Empty until instance() is first called.
std::unique_ptr<mbMain> mbMain::_implicitInstance;

mbMain::mbMain() {
    // The order of these calls is the order of the menus on the bar.
    FileMenu();
    EditMenu();
    HelpMenu();
}

void mbMain::FileMenu() {
    // A menu row's own shortcut is stored but never used, because an item with children becomes a
    // QMenu, not an action. The Quit row's kind is what gives it QuitRole in the view.
    build(*this, {Plain, MenuNames::FileMenu, "&File", ""},
          {
              {Plain, MenuNames::FileOpen, "Open...", "Cmd+O"},
              {Plain, MenuNames::UntitledSeparator1, "-", nullptr},
              {Plain, MenuNames::FileClose, "Close", "Cmd+W"},
              {Quit, MenuNames::FileQuit, "&Quit", "Cmd+Cmd+Q"},
          });
}

void mbMain::EditMenu() {
    build(*this, {Plain, MenuNames::EditMenu, "&Edit", ""},
          {
              {Plain, MenuNames::EditUndo, "&Undo", "Cmd+Z"},
              {Plain, MenuNames::EditSeparator1, "-", nullptr},
              {Plain, MenuNames::EditCut, "Cu&t", "Cmd+X"},
              {Plain, MenuNames::EditCopy, "&Copy", "Cmd+C"},
              {Plain, MenuNames::EditPaste, "&Paste", "Cmd+V"},
              {Plain, MenuNames::EditClear, "&Delete", ""},
              {Plain, MenuNames::EditSeparator2, "-", nullptr},
              {Plain, MenuNames::EditSelectAll, "Select &All", "Cmd+A"},
          });
}

void mbMain::HelpMenu() {
    // Every Help row is of the App kind, which the view maps to ApplicationSpecificRole.
    build(*this, {Plain, MenuNames::HelpMenu, "Help", ""},
          {
              {App, MenuNames::HelpAbout, "About Ombrel", ""},
              {App, MenuNames::HelpDonate, "Donate a Coffee...", ""},
              {App, MenuNames::UntitledSeparator0, "-", nullptr},
              {App, MenuNames::HelpCheckforUpdates, "Check for Updates", ""},
          });
}

mbMain& mbMain::instance() {
    if (!_implicitInstance)
        _implicitInstance = std::make_unique<mbMain>();
    return *_implicitInstance;
}
