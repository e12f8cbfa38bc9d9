#include "app/app.h"

#include "app/win_about.h"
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

// Visible text is English, written as plain literals (no tr()); only the update window's
// localised texts go through a translation lookup.

App::App(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(ProductName());
    setApplicationVersion(Version());
    setOrganizationDomain(QString::fromLatin1(kWebSiteHost));
    // Ties the windows to the desktop entry named after the identifier, so docks show them
    // under its launcher.
    setDesktopFileName(QString::fromLatin1(Globals::kApplicationIdentifier));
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
    ApplicationAddMenuHandlers();
}

App::~App() = default;

App* App::instance() {
    return qobject_cast<App*>(QCoreApplication::instance());
}

QUrl App::donateUrl() {
    return webSiteUrl(kDonatePath);
}

void App::launch() {
    QTimer::singleShot(0, this, [this] {
        Guarded(QStringLiteral("Starting Ombrel"), [this] { Event_Open(); });
        Guarded(QStringLiteral("Opening a new window"), [this] { Event_NewDocument(); });
    });
}

void App::ApplicationAddMenuHandlers() {
    MenuHandlers& table = MenuHandlers::application();
    table.add(MenuNames::FileOpen, [] { return App::instance()->FileOpen_Action(); });
    table.add(MenuNames::HelpAbout, [] { return App::instance()->HelpAbout_Action(); });
    table.add(MenuNames::HelpCheckforUpdates,
              [] { return App::instance()->HelpCheckforUpdates_Action(); });
    table.add(MenuNames::HelpDonate, [] { return App::instance()->HelpDonate_Action(); });
}

void App::Event_NewDocument() {
    auto* window = new winDropFiles();
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
}

void App::Event_Open() {
    const QString folder = Globals::DataFolder();
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder)) {
        IOException error("The folder could not be created.");
        error.Heading = "Ombrel could not create its data folder";
        error.File = QDir::toNativeSeparators(folder).toStdString();
        error.Consequence = "Ombrel starts with its default settings.";
        throw error;
    }
    try {
        QVSettings::Load();
    } catch (RuntimeException& error) {
        // The store's own message stays as it is; the report adds what the user needs around it.
        error.Heading = "Ombrel could not read its settings file";
        error.File =
            QDir::toNativeSeparators(QDir(folder).filePath(QStringLiteral("settings.json")))
                .toStdString();
        error.Consequence = "Ombrel starts with its default settings and leaves the file as it is.";
        throw;
    }
    // The launch check is quiet: it speaks up only with the update window.
    if (QVSettings::Get(QStringLiteral("CheckForUpdatesAtLaunch"), false).toBool())
        QVUpdates::CheckForUpdates(true);
}

bool App::FileOpen_Action() {
    Event_NewDocument();
    return true;
}

bool App::HelpAbout_Action() {
    winAbout* window = winAbout::instance();
    window->show();
    window->raise();
    window->activateWindow();
    return true;
}

bool App::HelpDonate_Action() {
    GotoURL(donateUrl());
    return true;
}

bool App::HelpCheckforUpdates_Action() {
    QVUpdates::CheckForUpdates(false);
    return true;
}
