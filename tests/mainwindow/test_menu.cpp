/*
 * Exercises the application's main menu as a Qt test: the item table held by the single mbMain
 * model, parsing of shortcut text into key sequences, the QMenuBar built from that model, and the
 * routing of a chosen item through the handler tables of the focused control, its window and the
 * application. Edit items with no bound handler are checked to fall back to the focused text
 * widget, and enabling is checked to follow the active window and bindings added later. Test slots
 * share only the counter for unique item names, while cleanup closes every top-level window and
 * resets the error report hook after each slot.
 */
#include "mainwindow/menu_handlers.h"
#include "mainwindow/menu_model.h"
#include "mainwindow/menu_names.h"
#include "mainwindow/menu_view.h"
#include "platform/guard.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QtTest>

#include <memory>

namespace {

using Kind = MenuItem::Kind;
// Placeholder the item table compares against when an item's Shortcut optional is empty, which
// tells separators (no shortcut at all) apart from menus and plain items whose shortcut is an
// empty string.
const QString kNotSet = QStringLiteral("<not set>");

// Returns an owned, shown top-level window that has asked to be activated; activation is
// asynchronous, so callers still wait with qWaitForWindowActive before relying on focus or the
// active window.
std::unique_ptr<QWidget> activeWindow(const QString& title) {
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle(title);
    window->resize(200, 100);
    window->show();
    window->activateWindow();
    return window;
}

// A focusable control inside a window, each with its own handler table.
struct Chain {
    // Declared before control because members are initialised in declaration order, so the window
    // exists when control is parented to it; the window then owns and deletes control.
    std::unique_ptr<QWidget> window = activeWindow("chain");
    QWidget* control = new QWidget(window.get());
    // Records the who label of each bound handler as it runs, in call order, for comparison with
    // the expected chain.
    QStringList calls;

    Chain() {
        control->setFocusPolicy(Qt::StrongFocus);
        control->show();
        control->setFocus();
    }
    // Adds a handler for item to table that logs who and returns result; returning false is how a
    // handler declines so dispatch moves on. The lambda captures this, so the Chain must outlive
    // any dispatch.
    void bind(MenuHandlers& table, const QString& item, const QString& who, bool result) {
        table.add(item, [this, who, result] {
            calls << who;
            return result;
        });
    }
};

// Finds an action by object name anywhere beneath w and returns nullptr if there is none; the
// tests dereference the result without checking.
QAction* action(QWidget* w, const QString& name) {
    return w->findChild<QAction*>(name);
}

} // namespace

// Registers the enum with the meta-type system so QTest::addColumn and QFETCH can carry it in data
// rows.
Q_DECLARE_METATYPE(MenuItem::Kind)

class TestMenu : public QObject {
    Q_OBJECT

    int mUnique = 0;
    // Each call yields a fresh name such as Item_1 then Item_2, so bindings left in the
    // application-wide table by earlier rows cannot answer for this row's item.
    QString uniqueName(const char* stem) { return QString("%1_%2").arg(stem).arg(++mUnique); }

private slots:
    // Runs after every test function; clears the error report callback, closes every top-level
    // widget and processes events briefly so pending close and focus events settle before the next
    // test.
    void cleanup() {
        setUnhandledErrorReport({});
        for (QWidget* w : QApplication::topLevelWidgets())
            w->close();
        QTest::qWait(1);
    }

    // Each row locates one item by menu position and index within it, then gives its expected
    // name, kind, text and shortcut text. FileQuit's shortcut text is Cmd+Cmd+Q, which the
    // shortcutFromText rows show still parses as Ctrl+Q.
    void itemTable_data() {
        QTest::addColumn<int>("menu");
        QTest::addColumn<int>("index"); // -1: the menu's own item
        QTest::addColumn<QString>("name");
        QTest::addColumn<MenuItem::Kind>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shortcut");
        auto row = [](int menu, int index, const char* name, Kind kind, const char* text,
                      const QString& shortcut) {
            QTest::newRow(name) << menu << index << QString(name) << kind << QString(text)
                                << shortcut;
        };
        row(0, -1, "FileMenu", Kind::MenuItem, "&File", "");
        row(0, 0, "FileOpen", Kind::MenuItem, "Open...", "Cmd+O");
        row(0, 1, "UntitledSeparator1", Kind::MenuItem, "-", kNotSet);
        row(0, 2, "FileClose", Kind::MenuItem, "Close", "Cmd+W");
        row(0, 3, "FileQuit", Kind::QuitMenuItem, "&Quit", "Cmd+Cmd+Q");
        row(1, -1, "EditMenu", Kind::MenuItem, "&Edit", "");
        row(1, 0, "EditUndo", Kind::MenuItem, "&Undo", "Cmd+Z");
        row(1, 1, "EditSeparator1", Kind::MenuItem, "-", kNotSet);
        row(1, 2, "EditCut", Kind::MenuItem, "Cu&t", "Cmd+X");
        row(1, 3, "EditCopy", Kind::MenuItem, "&Copy", "Cmd+C");
        row(1, 4, "EditPaste", Kind::MenuItem, "&Paste", "Cmd+V");
        row(1, 5, "EditClear", Kind::MenuItem, "&Delete", "");
        row(1, 6, "EditSeparator2", Kind::MenuItem, "-", kNotSet);
        row(1, 7, "EditSelectAll", Kind::MenuItem, "Select &All", "Cmd+A");
        row(2, -1, "HelpMenu", Kind::MenuItem, "Help", "");
        row(2, 0, "HelpAbout", Kind::ApplicationMenuItem, "About Ombrel", "");
        row(2, 1, "HelpDonate", Kind::ApplicationMenuItem, "Donate a Coffee...", "");
        row(2, 2, "UntitledSeparator0", Kind::ApplicationMenuItem, "-", kNotSet);
        row(2, 3, "HelpCheckforUpdates", Kind::ApplicationMenuItem, "Check for Updates", "");
    }
    void itemTable() {
        QFETCH(int, menu);
        QFETCH(int, index);
        QFETCH(QString, name);
        QFETCH(MenuItem::Kind, kind);
        QFETCH(QString, text);
        QFETCH(QString, shortcut);
        // Item(menu) picks a top-level menu by position; when index is not -1, Item(index) then
        // picks its child.
        MenuItem* item = mbMain::instance().Item(menu);
        if (index >= 0)
            item = item->Item(index);
        QCOMPARE(item->Name, name);
        QCOMPARE(item->kind, kind);
        QCOMPARE(item->Text, text);
        QCOMPARE(item->Shortcut.value_or(kNotSet), shortcut);
        QVERIFY(item->AutoEnabled);
        QVERIFY(item->Visible);
        // Leaf items must have no children of their own; menu rows skip this check.
        if (index >= 0)
            QCOMPARE(item->Count(), 0);
    }

    // Repeated calls to the instance accessor must return the same object, and its shape must
    // match the item table: 3 menus holding 4, 8 and 4 items.
    void oneInstanceBuiltOnce() {
        mbMain& first = mbMain::instance();
        for (int i = 0; i < 50; ++i)
            QCOMPARE(&mbMain::instance(), &first);
        QCOMPARE(first.Count(), 3);
        QCOMPARE(first.Child("FileMenu")->Count(), 4);
        QCOMPARE(first.Child("EditMenu")->Count(), 8);
        QCOMPARE(first.Child("HelpMenu")->Count(), 4);
        QCOMPARE(first.Child("EditMenu"), first.Item(1));
        QCOMPARE(first.Child("FileClose"), nullptr); // children only, not grandchildren
        QCOMPARE(first.Child("Nothing"), nullptr);
    }

    // Cmd maps to Qt's CTRL and Option to ALT; a repeated Cmd adds nothing, and empty text yields
    // an empty sequence.
    void shortcutFromText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QKeySequence>("keys");
        QTest::newRow("Cmd") << "Cmd+O" << QKeySequence(Qt::CTRL | Qt::Key_O);
        QTest::newRow("doubled Cmd") << "Cmd+Cmd+Q" << QKeySequence(Qt::CTRL | Qt::Key_Q);
        QTest::newRow("empty") << "" << QKeySequence();
        QTest::newRow("with Shift")
            << "Cmd+Shift+Z" << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
        QTest::newRow("Option") << "Option+Cmd+W" << QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_W);
    }
    void shortcutFromText() {
        QFETCH(QString, text);
        QFETCH(QKeySequence, keys);
        QCOMPARE(::shortcutFromText(text), keys);
    }

    // Builds a bar parented to the given window and checks that titles, item order, separators,
    // shortcuts and menu roles mirror the model. Separators are recognised by name: an action
    // whose object name contains Separator must be a separator, and every other action must not
    // be.
    void menuBarShowsTheModel() {
        QWidget window;
        QMenuBar* bar = buildMenuBar(mbMain::instance(), &window);
        QCOMPARE(bar->parent(), &window);
        const QList<QAction*> menus = bar->actions();
        QCOMPARE(menus.size(), 3);
        const QStringList titles{"&File", "&Edit", "Help"};
        const QList<QStringList> names{
            {"FileOpen", "UntitledSeparator1", "FileClose", "FileQuit"},
            {"EditUndo", "EditSeparator1", "EditCut", "EditCopy", "EditPaste", "EditClear",
             "EditSeparator2", "EditSelectAll"},
            {"HelpAbout", "HelpDonate", "UntitledSeparator0", "HelpCheckforUpdates"}};
        for (int m = 0; m < 3; ++m) {
            QCOMPARE(menus[m]->text(), titles[m]);
            QStringList seen;
            for (QAction* a : menus[m]->menu()->actions()) {
                seen << a->objectName();
                QCOMPARE(a->isSeparator(), a->objectName().contains("Separator"));
            }
            QCOMPARE(seen, names[m]);
        }
        QCOMPARE(action(bar, MenuNames::FileOpen)->text(), QString("Open..."));
        QCOMPARE(action(bar, MenuNames::FileOpen)->shortcut(), QKeySequence("Ctrl+O"));
        QCOMPARE(action(bar, MenuNames::FileQuit)->shortcut(), QKeySequence("Ctrl+Q"));
        QCOMPARE(action(bar, MenuNames::EditSelectAll)->shortcut(), QKeySequence("Ctrl+A"));
        QVERIFY(action(bar, MenuNames::EditClear)->shortcut().isEmpty());
        // QuitMenuItem kind must map to QuitRole, ApplicationMenuItem to ApplicationSpecificRole
        // and a plain MenuItem to NoRole.
        QCOMPARE(action(bar, MenuNames::FileQuit)->menuRole(), QAction::QuitRole);
        QCOMPARE(action(bar, MenuNames::HelpAbout)->menuRole(), QAction::ApplicationSpecificRole);
        QCOMPARE(action(bar, MenuNames::FileOpen)->menuRole(), QAction::NoRole);

        // With a null parent the bar has no owner, so the unique_ptr deletes it; the first bar is
        // freed along with window.
        std::unique_ptr<QMenuBar> applicationBar(buildMenuBar(mbMain::instance(), nullptr));
        QCOMPARE(applicationBar->parent(), nullptr);
        QCOMPARE(applicationBar->actions().size(), 3);
    }

    // control before window before application; a handler that declines passes it on.
    void dispatchOrder_data() {
        QTest::addColumn<QString>("control"); // "": unbound, "y": handles, "n": declines
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("app");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("handled");
        QTest::newRow("all bind") << "y"
                                  << "y"
                                  << "y" << QStringList{"control"} << true;
        QTest::newRow("window and app") << ""
                                        << "y"
                                        << "y" << QStringList{"window"} << true;
        QTest::newRow("app only") << ""
                                  << ""
                                  << "y" << QStringList{"app"} << true;
        QTest::newRow("control declines") << "n"
                                          << "y"
                                          << "y" << QStringList{"control", "window"} << true;
        QTest::newRow("all decline") << "n"
                                     << "n"
                                     << "n" << QStringList{"control", "window", "app"} << false;
        QTest::newRow("nobody") << ""
                                << ""
                                << "" << QStringList{} << false;
    }
    // Binds each layer as the row says, then checks that wouldHandleMenuItem is true exactly when
    // some handler is bound and that dispatch reports whether one returned true. In the control
    // declines row the log is control then window, and app is never called because window
    // accepted.
    void dispatchOrder() {
        QFETCH(QString, control);
        QFETCH(QString, window);
        QFETCH(QString, app);
        QFETCH(QStringList, calls);
        QFETCH(bool, handled);
        Chain chain;
        // The focused control is looked up at dispatch time, so the window must be active and
        // focus settled first; QTRY_COMPARE polls until it is.
        QVERIFY(QTest::qWaitForWindowActive(chain.window.get()));
        QTRY_COMPARE(QApplication::focusWidget(), chain.control);
        const QString item = uniqueName("Item");
        if (!control.isEmpty())
            chain.bind(MenuHandlers::of(chain.control), item, "control", control == "y");
        if (!window.isEmpty())
            chain.bind(MenuHandlers::of(chain.window.get()), item, "window", window == "y");
        if (!app.isEmpty())
            chain.bind(MenuHandlers::application(), item, "app", app == "y");
        QCOMPARE(wouldHandleMenuItem(item), !calls.isEmpty());
        QCOMPARE(dispatchMenuItem(item), handled);
        QCOMPARE(chain.calls, calls);
    }

    // The focused widget's ancestors below the window count as the control too.
    void ancestorOfFocusIsAControl() {
        Chain chain;
        auto* inner = new QLineEdit(chain.control);
        inner->show();
        inner->setFocus();
        QVERIFY(QTest::qWaitForWindowActive(chain.window.get()));
        QTRY_COMPARE(QApplication::focusWidget(), inner);
        chain.bind(MenuHandlers::of(chain.control), MenuNames::EditCopy, "control", true);
        inner->setText("abc");
        inner->selectAll();
        // Seeded with a known value so that a copy by the line edit's own fallback would show up
        // as abc replacing it.
        QGuiApplication::clipboard()->setText("before");
        QVERIFY(dispatchMenuItem(MenuNames::EditCopy));
        QCOMPARE(chain.calls, QStringList{"control"});
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("before")); // bound beats fallback
    }

    // Every row starts from hello world, then selects selectLength characters from selectFrom or,
    // when selectLength is 0, puts the cursor at selectFrom. For cut, selecting 0..6 removes hello
    // and the space, leaving world and putting hello plus a space on the clipboard; paste at 11
    // appends clip; delete of 5..11 leaves hello; undo reverts only the inserted world.
    void editItemsFallToTheFocusedWidget_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("selectFrom");
        QTest::addColumn<int>("selectLength");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("clipboard");
        QTest::newRow("select all") << QString(MenuNames::EditSelectAll) << 0 << 0 << "hello world"
                                    << "hello world"
                                    << "clip";
        QTest::newRow("copy") << QString(MenuNames::EditCopy) << 0 << 5 << "hello world"
                              << "hello"
                              << "hello";
        QTest::newRow("cut") << QString(MenuNames::EditCut) << 0 << 6 << "world"
                             << ""
                             << "hello ";
        QTest::newRow("paste") << QString(MenuNames::EditPaste) << 11 << 0 << "hello worldclip"
                               << ""
                               << "clip";
        QTest::newRow("delete") << QString(MenuNames::EditClear) << 5 << 6 << "hello"
                                << ""
                                << "clip";
        QTest::newRow("undo") << QString(MenuNames::EditUndo) << 0 << 0 << "hello"
                              << ""
                              << "clip";
    }
    void editItemsFallToTheFocusedWidget() {
        QFETCH(QString, item);
        QFETCH(int, selectFrom);
        QFETCH(int, selectLength);
        QFETCH(QString, text);
        QFETCH(QString, selected);
        QFETCH(QString, clipboard);
        auto window = activeWindow("edit");
        auto* edit = new QLineEdit(window.get());
        edit->show();
        edit->setFocus();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTRY_COMPARE(QApplication::focusWidget(), edit);
        // Set before editing so rows that neither copy nor cut can expect clip to survive.
        QGuiApplication::clipboard()->setText("clip");
        edit->setText("hello");
        // Moves the cursor to the end without selecting, so the insert appends and forms the
        // single step the undo row reverts.
        edit->end(false);
        edit->insert(" world"); // undoable
        if (selectLength > 0)
            edit->setSelection(selectFrom, selectLength);
        else
            edit->setCursorPosition(selectFrom);
        QVERIFY(wouldHandleMenuItem(item));
        QVERIFY(dispatchMenuItem(item));
        QCOMPARE(edit->text(), text);
        QCOMPARE(edit->selectedText(), selected);
        QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
    }

    // Uses a QPlainTextEdit to check that fallback items are offered only when the widget could
    // act: select all and undo need text, copy and cut need a selection, cut and delete also need
    // the widget to be writable, and with no focused widget copy has no target.
    void editItemsAreEnabledOnlyWhenTheWidgetCan() {
        auto window = activeWindow("edit");
        auto* edit = new QPlainTextEdit(window.get());
        edit->show();
        edit->setFocus();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTRY_COMPARE(QApplication::focusWidget(), edit);
        QVERIFY(!wouldHandleMenuItem(MenuNames::EditSelectAll)); // empty
        QVERIFY(!wouldHandleMenuItem(MenuNames::EditUndo));
        edit->insertPlainText("line");
        QVERIFY(wouldHandleMenuItem(MenuNames::EditSelectAll));
        QVERIFY(wouldHandleMenuItem(MenuNames::EditUndo));
        QVERIFY(!wouldHandleMenuItem(MenuNames::EditCopy)); // nothing selected
        QVERIFY(dispatchMenuItem(MenuNames::EditSelectAll));
        QVERIFY(wouldHandleMenuItem(MenuNames::EditCopy));
        QVERIFY(wouldHandleMenuItem(MenuNames::EditCut));
        edit->setReadOnly(true);
        QVERIFY(wouldHandleMenuItem(MenuNames::EditCopy));
        QVERIFY(!wouldHandleMenuItem(MenuNames::EditCut));
        QVERIFY(!wouldHandleMenuItem(MenuNames::EditClear));
        edit->clearFocus();
        QTRY_VERIFY(QApplication::focusWidget() == nullptr);
        QVERIFY(!wouldHandleMenuItem(MenuNames::EditCopy));
        QVERIFY(wouldHandleMenuItem(MenuNames::FileQuit)); // the framework's, always
    }

    // File > Close is enabled only while a window that binds it is in front, and its
    // shortcut works in a window that shows no bar of its own.
    void enablingFollowsTheActiveWindow() {
        auto closing = activeWindow("binds Close");
        QVERIFY(QTest::qWaitForWindowActive(closing.get()));
        // Gives the window its own menu actions, which action() finds below; their enabled state
        // is checked per window.
        installMenuActions(closing.get());
        int closes = 0;
        MenuHandlers::of(closing.get()).add(MenuNames::FileClose, [&] {
            ++closes;
            return true;
        });
        auto plain = activeWindow("binds nothing");
        installMenuActions(plain.get());
        QVERIFY(QTest::qWaitForWindowActive(plain.get()));
        // With plain active, Close must be disabled in both windows, because enabling follows the
        // active window's handlers and not the window that owns the action.
        QTRY_VERIFY(!action(plain.get(), MenuNames::FileClose)->isEnabled());
        QTRY_VERIFY(!action(closing.get(), MenuNames::FileClose)->isEnabled());
        QVERIFY(action(plain.get(), MenuNames::FileQuit)->isEnabled());
        QVERIFY(!action(plain.get(), MenuNames::EditCopy)->isEnabled());

        closing->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(closing.get()));
        QTRY_VERIFY(action(closing.get(), MenuNames::FileClose)->isEnabled());
        // Sent to the active window that binds Close; the handler must run exactly once.
        QTest::keySequence(closing.get(), QKeySequence("Ctrl+W"));
        QCOMPARE(closes, 1);

        closing->close();
        plain->close();
        // Once both windows close, none is active, so Close has no handler to find and its action,
        // still owned by the unique_ptr, must go disabled.
        QTRY_VERIFY(QApplication::activeWindow() == nullptr);
        QVERIFY(!wouldHandleMenuItem(MenuNames::FileClose));
        QTRY_VERIFY(!action(closing.get(), MenuNames::FileClose)->isEnabled());
    }

    // Adding a handler must update the action's enabled state at once: the check after add is a
    // plain QVERIFY rather than a polling QTRY_VERIFY.
    void bindingEnablesAtOnce() {
        auto window = activeWindow("late binding");
        QMenuBar* bar = buildMenuBar(mbMain::instance(), window.get());
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTRY_VERIFY(!action(bar, MenuNames::FileClose)->isEnabled());
        MenuHandlers::of(window.get()).add(MenuNames::FileClose, [] { return true; });
        QVERIFY(action(bar, MenuNames::FileClose)->isEnabled());
    }

    // A handler that throws is triggered through its action; the exception must reach the
    // installed report exactly once, with a context naming the item, and cleanup resets the report
    // afterwards.
    void handlerErrorFromAMenuReachesTheReportOnce() {
        QStringList reports;
        setUnhandledErrorReport([&](const QString& context, const QString& message) {
            reports << context + ": " + message;
        });
        auto window = activeWindow("throws");
        QMenuBar* bar = buildMenuBar(mbMain::instance(), window.get());
        MenuHandlers::of(window.get()).add(MenuNames::FileClose, []() -> bool {
            throw std::runtime_error("cannot close");
        });
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTRY_VERIFY(action(bar, MenuNames::FileClose)->isEnabled());
        action(bar, MenuNames::FileClose)->trigger();
        QCOMPARE(reports, QStringList{"The menu item FileClose: cannot close"});
    }
};

// Lets an outside main run this test object; qExec runs each private slot in turn, with cleanup
// after each, and returns the number of failures.
int runMenuTests(int argc, char** argv) {
    TestMenu tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "test_menu.moc"
