#include "mainwindow/win_drop_files.h"

#include "mainwindow/conversion_run.h"
#include "mainwindow/file_drop_control.h"
#include "mainwindow/menu_handlers.h"
#include "mainwindow/menu_model.h"
#include "mainwindow/menu_names.h"
#include "mainwindow/menu_view.h"
#include "platform/guard.h"

#include <QCloseEvent>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

// Visible text is English, written as plain literals (no tr()); only the update window's
// localised texts go through a translation lookup.

winDropFiles::winDropFiles(QWidget* parent) : QMainWindow(parent) {
    Layout();
    CreateControls();
    AddMenuHandlers(this);
}

winDropFiles::~winDropFiles() = default;

void winDropFiles::Layout() {
    setMenuBar(buildMenuBar(mbMain::instance(), this));
    resize(312, 300);
    setMinimumSize(300, 300);
    setMaximumSize(32000, 32000);
    setWindowTitle(QStringLiteral("Ombrel"));
    // Close, minimise and maximise buttons but no full-screen one. On macOS Qt adds that button
    // to every window whose flags are not customised, so the flags name each wanted button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
}

void winDropFiles::CreateControls() {
    CreateControls0();
}

void winDropFiles::CreateControls0() {
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    // The drop area keeps a 20-point margin on every side at any window size.
    layout->setContentsMargins(20, 20, 20, 20);
    auto* control = new FileDropControl(central);
    control->setObjectName(QStringLiteral("ctlDrop"));
    layout->addWidget(control);
    setCentralWidget(central);

    FileDropControl* drop = ctlDrop();
    drop->setEnabled(true);
    drop->setVisible(true);
    drop->setFocusPolicy(Qt::NoFocus);
    drop->Caption = QStringLiteral("Drop .ass or .ssa file(s)");
    drop->dOffset = 0.0;
    drop->setToolTip(QString());
    drop->setMinimumSize(0, 0);
    // Direct connections: the control's own event handler, which Qt calls, guards them.
    connect(drop, &FileDropControl::DropObject, this, &winDropFiles::ctlDrop_DropObject);
    connect(drop, &FileDropControl::Open, this, &winDropFiles::ctlDrop_Open);
}

FileDropControl* winDropFiles::ctlDrop() const {
    return findChild<FileDropControl*>(QStringLiteral("ctlDrop"));
}

void winDropFiles::ctlDrop_Open(FileDropControl* sender) {
    sender->dOffset = 66.0;
}

void winDropFiles::ctlDrop_DropObject(FileDropControl*, const QStringList& files, qint64) {
    if (isBusy()) {
        mPendingDrops.push_back(files);
        return;
    }
    marfDrop.clear();
    for (const QString& file : files)
        marfDrop.append(file);
    scheduleRun();
}

void winDropFiles::scheduleRun() {
    mbRunScheduled = true;
    QTimer::singleShot(0, this, [this] { runQueue(); });
}

void winDropFiles::runQueue() {
    mbRunScheduled = false;
    if (mbClosed)
        return;
    // Busy until the failure report, if any, is closed: a drop meanwhile waits
    // for a run of its own.
    mbRunning = true;
    const QPointer<winDropFiles> alive(this);
    Guarded(QStringLiteral("Converting the dropped files"), [this] { ProcessDrop(); });
    if (!alive)
        return; // deleted by someone else while a Save dialog was open
    mbRunning = false;
    marfDrop.clear();
    if (mbClosed) {
        // Called from the event loop, so nothing of this window is on the stack any more.
        if (mbDeleteAfterRun)
            deleteLater();
        return;
    }
    if (!mPendingDrops.empty()) {
        marfDrop = std::move(mPendingDrops.front());
        mPendingDrops.pop_front();
        scheduleRun();
    }
}

void winDropFiles::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    if (!event->isAccepted())
        return;
    // The run asks no further. Waiting in a Save dialog it still needs this object, so a
    // deletion on close is put off until it ends (Qt would delete from the dialog's loop).
    mbClosed = true;
    mPendingDrops.clear();
    if (mbRunning && testAttribute(Qt::WA_DeleteOnClose)) {
        setAttribute(Qt::WA_DeleteOnClose, false);
        mbDeleteAfterRun = true;
    }
}

void winDropFiles::ProcessDrop() {
    marfDrop = ConversionRun::expandSingleFolder(marfDrop);
    const ConversionRun run(
        [self = QPointer<winDropFiles>(this)] { return !self || self->mbClosed; });
    run.walk(marfDrop);
}

void winDropFiles::AddMenuHandlers(QObject* target) {
    auto* window = qobject_cast<winDropFiles*>(target);
    MenuHandlers::of(window).add(MenuNames::FileClose,
                                 [window] { return window->FileClose_Action(); });
}

bool winDropFiles::FileClose_Action() {
    close();
    return true;
}
