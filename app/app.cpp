#include "app/app.h"

#include "mainwindow/menu_handlers.h"
#include "mainwindow/menu_model.h"
#include "mainwindow/menu_names.h"
#include "mainwindow/menu_view.h"
#include "mainwindow/win_drop_files.h"
#include "platform/errors.h"
#include "platform/guard.h"
#include "platform/pictures.h"
#include "platform/web_browser.h"
#include "platform/web_site.h"
#include "settings/data_folder.h"
#include "settings/qvsettings.h"
#include "updates/qvupdates.h"

#include <QDir>
#include <QFileInfo>
#include <QMenuBar>
#include <QTimer>

App::App(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(ProductName());
    setApplicationVersion(Version());
    setOrganizationDomain(QString::fromLatin1(kWebSiteHost));
    setWindowIcon(QIcon(QPixmap::fromImage(imgIcon64())));

    // The menu bar is built here, before any window exists. On macOS it is
    // the application's own bar, shown while no window is in front.
    mbMain& bar = mbMain::instance();
#ifdef Q_OS_MACOS
    buildMenuBar(bar, nullptr);
    // Mac users expect the application to stay when its last window closes.
    setQuitOnLastWindowClosed(false);
#else
    Q_UNUSED(bar);
#endif
    _ApplicationAddMenuHandlers();
}

App::~App() = default;

App* App::instance() {
    return qobject_cast<App*>(QCoreApplication::instance());
}

QString App::Copyright() const {
    return QStringLiteral("\u00A9 2026 The Ombrel developers");
}

QUrl App::donateUrl() {
    return webSiteUrl(kDonatePath);
}

void App::launch() {
    QTimer::singleShot(0, this, [this] {
        Guarded(tr("Starting Ombrel"), [this] { Event_Open(); });
        Guarded(tr("Opening a new window"), [this] { Event_NewDocument(); });
    });
}

void App::_ApplicationAddMenuHandlers() {
    MenuHandlers& table = MenuHandlers::application();
    table.add(QStringLiteral("FileOpen"), [] { return App::instance()->_FileOpen_Action(); });
    table.add(MenuNames::HelpCheckforUpdates,
              [] { return App::instance()->HelpCheckforUpdates_Action(); });
    table.add(QStringLiteral("HelpDonate"), [] { return App::instance()->_HelpDonate_Action(); });
}

void App::Event_NewDocument() {
    auto* window = new winDropFiles();
    window->show();
}

void App::Event_Open() {
    const QString folder = Globals::DataFolder();
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        throw IOException(
            ("Could not create the data folder " + QDir::toNativeSeparators(folder)).toStdString());
    QVSettings::Load();
    // The launch check is quiet: it speaks up only with the update window.
    if (QVSettings::Get(QStringLiteral("CheckForUpdatesAtLaunch"), false).toBool())
        QVUpdates::CheckForUpdates(true);
}

bool App::_FileOpen_Action() {
    Event_NewDocument();
    return true;
}

bool App::_HelpDonate_Action() {
    GotoURL(donateUrl());
    return true;
}

bool App::HelpCheckforUpdates_Action() {
    QVUpdates::CheckForUpdates(false);
    return true;
}
