#pragma once
// The program's one menu structure, as a model: a tree of named items. Handlers find items
// by Name only; menu_view.h turns the model into Qt menus.

#include <QString>

#include <memory>
#include <optional>
#include <vector>

class MenuItem {
public:
    enum class Kind { MenuItem, QuitMenuItem, ApplicationMenuItem };

    MenuItem() = default;
    virtual ~MenuItem() = default;
    MenuItem(const MenuItem&) = delete;
    MenuItem& operator=(const MenuItem&) = delete;

    QString Name;
    QString Text;                    // "&" marks a mnemonic; "-" makes a separator
    std::optional<QString> Shortcut; // as stored, e.g. "Cmd+O"; unset for separators
    bool AutoEnabled = false;
    bool Visible = false;
    Kind kind = Kind::MenuItem;

    bool isSeparator() const { return Text == QLatin1String("-"); }

    // Appends item as the last child; the parent owns it.
    void AddMenu(std::unique_ptr<MenuItem> item);
    // The child with that Name, or nullptr.
    MenuItem* Child(const QString& name) const;
    int Count() const { return int(mChildren.size()); }
    MenuItem* Item(int index) const { return mChildren.at(std::size_t(index)).get(); }

protected:
    explicit MenuItem(Kind itemKind) : kind(itemKind) {}

private:
    std::vector<std::unique_ptr<MenuItem>> mChildren;
};

class QuitMenuItem : public MenuItem {
public:
    QuitMenuItem() : MenuItem(Kind::QuitMenuItem) {}
};

class ApplicationMenuItem : public MenuItem {
public:
    ApplicationMenuItem() : MenuItem(Kind::ApplicationMenuItem) {}
};

// The menu bar: File, Edit and Help. One instance per process, through instance().
class mbMain : public MenuItem {
public:
    // Builds File, Edit and Help, in that order. A builder that cannot find its menu throws
    // NilObjectException.
    mbMain();

    virtual void FileMenu();
    virtual void EditMenu();
    virtual void HelpMenu();

    // The shared instance, built by the first call. It is stored only once its construction
    // has completed, so a failed build leaves none and the next call tries again.
    static mbMain& instance();

private:
    static std::unique_ptr<mbMain> _implicitInstance;
};
