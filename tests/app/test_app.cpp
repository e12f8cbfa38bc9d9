// The application object: version data, launch, its menu items.

#include "app/app.h"
#include "mainwindow/menu_handlers.h"
#include "mainwindow/menu_names.h"
#include "mainwindow/win_drop_files.h"
#include "platform/guard.h"
#include "settings/data_folder.h"
#include "settings/qvsettings.h"
#include "tests/support/http_test_server.h"
#include "tests/support/url_catcher.h"
#include "updates/qvupdates.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest>

class TestApp : public QObject {
    Q_OBJECT
private:
    QStringList mReports;
    QList<ErrorReport> mErrorReports;

    static QList<winDropFiles*> mainWindows() {
        QList<winDropFiles*> list;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<winDropFiles*>(w); d && d->isVisible())
                list << d;
        return list;
    }
    static int visibleUpdateWindows() {
        int count = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QVUpdates*>(w) && w->isVisible())
                ++count;
        return count;
    }
    static QByteArray settingsFile() {
        QFile file(Globals::DataFolder() + "/settings.json");
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void closeAll() {
        for (winDropFiles* w : mainWindows())
            w->close();
        QTRY_VERIFY(mainWindows().isEmpty());
    }

private slots:
    void initTestCase() {
        // Test mode must be on before anything asks for the data folder: init deletes that folder,
        // which then lies in a test location and not in the user's own.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(App::instance());
        // Closing the last window must not end the test run.
        QApplication::setQuitOnLastWindowClosed(false);
        // Reports go into the two lists and are not shown, so no dialog stops the run and each
        // test can compare what was said.
        setUnhandledErrorReport([this](const ErrorReport& report) {
            mReports << report.message;
            mErrorReports << report;
        });
    }
    void init() {
        mReports.clear();
        mErrorReports.clear();
        // Each test thus starts without a settings file unless it writes one itself.
        QDir(Globals::DataFolder()).removeRecursively();
    }
    void cleanup() {
        closeAll();
        // Update windows are deleted, not only closed, so that visibleUpdateWindows starts from
        // zero in the next test.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QVUpdates*>(w))
                delete w;
        // The donation tests expect the default https base; a loopback base left over from an
        // update test would change the address they check.
        qunsetenv("OMBREL_WEB_BASE");
    }

    void versionData() {
        App* app = App::instance();
        // The version parts agree with one another: "1.0" is major 1, minor 0, bug 0, stage 0, and
        // the same string reaches the Qt application object.
        QCOMPARE(app->Version(), QStringLiteral("1.0"));
        QCOMPARE(app->NonReleaseVersion(), 1);
        QCOMPARE(app->StageCode(), 0);
        QCOMPARE(app->MajorVersion(), 1);
        QCOMPARE(app->MinorVersion(), 0);
        QCOMPARE(app->BugVersion(), 0);
        QCOMPARE(QApplication::applicationVersion(), QStringLiteral("1.0"));
        QCOMPARE(app->Copyright(), QStringLiteral("\u00A9 2026 The Ombrel developers"));
        QCOMPARE(app->ProductName(), QStringLiteral("Ombrel"));
        QCOMPARE(QApplication::applicationName(), QStringLiteral("Ombrel"));
    }

    void bindings() {
        // Only these four items are bound at application level; the list is compared whole and in
        // this order.
        QCOMPARE(MenuHandlers::application().names(),
                 (QStringList{"FileOpen", "HelpAbout", "HelpCheckforUpdates", "HelpDonate"}));
        // With no window in front nothing handles Close.
        QVERIFY(!wouldHandleMenuItem(MenuNames::FileClose));
        QVERIFY(wouldHandleMenuItem(MenuNames::FileOpen));
    }

    void launchOpensOneWindowAndLoadsSettings() {
        App::instance()->launch();
        QTRY_COMPARE(mainWindows().size(), 1);
        // The short wait catches a second window that a launch might open late.
        QTest::qWait(50);
        QCOMPARE(mainWindows().size(), 1);
        QVERIFY(QFileInfo(Globals::DataFolder()).isDir());
        // First launch writes no settings file.
        QVERIFY(!QFileInfo::exists(Globals::DataFolder() + "/settings.json"));
        QVERIFY(mReports.isEmpty());
    }

    // The report says that the settings file could not be read, names it, says that Ombrel goes
    // on with its defaults and leaves the file alone, then gives the store's own message; the
    // launch goes on and the file keeps its bytes.
    void brokenSettingsAreReportedAndLaunchGoesOn_data() {
        QTest::addColumn<bool>("folderInstead"); // settings.json is a folder
        QTest::addColumn<QByteArray>("broken");
        QTest::addColumn<QString>("message");
        // With no byte-order mark in the file, the store's parse subtracts nothing, so the
        // reported offset is the reader's own.
        QTest::newRow("invalid JSON")
            << false << QByteArray("{ \"CheckForUpdatesAtLaunch\": tru")
            << "Could not parse settings file. JSONException: illegal value at offset 30";
        // A folder of that name opens, but the store's fstat check rejects it as a directory
        // before any read; the message is the read prefix followed by that text.
        QTest::newRow("cannot be read")
            << true << QByteArray()
            << "Could not read settings file. IOException: file to open is a directory";
        // It parses, but an array has no keys: the store raises its own message, with no prefix
        // and no reader text.
        QTest::newRow("valid JSON, not an object")
            << false << QByteArray("[1,2,3]") << "Settings file does not hold a JSON object.";
    }
    void brokenSettingsAreReportedAndLaunchGoesOn() {
        QFETCH(bool, folderInstead);
        QFETCH(QByteArray, broken);
        QFETCH(QString, message);
        // The broken file can only be written into a folder that exists.
        QVERIFY(QDir().mkpath(Globals::DataFolder()));
        const QString file = Globals::DataFolder() + "/settings.json";
        if (folderInstead) {
            QVERIFY(QDir().mkpath(file));
        } else {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(broken);
        }
        App::instance()->launch();
        QTRY_COMPARE(mainWindows().size(), 1);
        // Exactly one report, even though the launch goes on and opens its window.
        QCOMPARE(mErrorReports.size(), 1);
        const ErrorReport& report = mErrorReports.first();
        QCOMPARE(report.heading, QStringLiteral("Ombrel could not read its settings file"));
        // Details are the native path, the fixed sentence about defaults, then the store's
        // message, separated by blank lines.
        QCOMPARE(report.details(),
                 QDir::toNativeSeparators(file) +
                     "\n\nOmbrel starts with its default settings and leaves the file as it is."
                     "\n\n" +
                     message);
        // Whatever the launch did afterwards, the broken file or folder is unchanged.
        if (folderInstead) {
            QVERIFY(QFileInfo(file).isDir());
        } else {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), broken);
        }
    }

    void fileOpenAddsAWindowWithoutADialog() {
        App::instance()->Event_NewDocument();
        QTRY_COMPARE(mainWindows().size(), 1);
        winDropFiles* first = mainWindows().first();
        QVERIFY(QTest::qWaitForWindowActive(first));
        auto* open = first->findChild<QAction*>(MenuNames::FileOpen);
        QVERIFY(open);
        QVERIFY(open->isEnabled());
        // Triggered through the window's own action, File > Open must add a window at once.
        open->trigger();
        QTRY_COMPARE(mainWindows().size(), 2);
        // A modal open dialog here would also have blocked the rest of the run.
        QVERIFY(!QApplication::activeModalWidget());
    }

    void launchCheckFollowsTheSetting_data() {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QByteArray>("served"); // the latest version on the server
        QTest::addColumn<bool>("checks");
        const QByteArray on = "{\"CheckForUpdatesAtLaunch\": true}";
        QTest::newRow("on") << on << QByteArray("1.0.1") << true;
        QTest::newRow("on, same version on the server") << on << QByteArray("1.0") << true;
        QTest::newRow("off") << QByteArray("{\"CheckForUpdatesAtLaunch\": false}")
                             << QByteArray("1.0.1") << false;
        QTest::newRow("not set") << QByteArray("{}") << QByteArray("1.0.1") << false;
        QTest::newRow("broken settings file")
            << QByteArray("{\"CheckForUpdatesAtLaunch\": tr") << QByteArray("1.0.1") << false;
    }
    // The launch check is quiet: it shows no message box, whatever it finds; with a newer
    // version on the server the update window comes by itself.
    void launchCheckFollowsTheSetting() {
        QFETCH(QByteArray, settings);
        QFETCH(QByteArray, served);
        QFETCH(bool, checks);
        // Any served version other than the app's own "1.0" counts as newer in this table.
        const bool newer = served != "1.0";
        // A message box would hold the test inside its own loop: close it and count it.
        int boxes = 0;
        QTimer closer;
        connect(&closer, &QTimer::timeout, [&] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                ++boxes;
                box->close();
            }
        });
        // Every 20 ms, quick enough to close a box before a QTRY wait runs out.
        closer.start(20);
        HttpTestServer server;
        QVERIFY(server.start());
        // The check and the update window both ask only for the change log; its body here is the
        // latest version.
        server.route("/Ombrel/changelog.html", served);
        // A loopback address, which webSiteBase accepts, points every page of the web server at
        // this test server.
        qputenv("OMBREL_WEB_BASE", server.base());
        QVERIFY(QDir().mkpath(Globals::DataFolder()));
        QFile file(Globals::DataFolder() + "/settings.json");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(settings);
        file.close();
        App::instance()->launch();
        QTRY_COMPARE(mainWindows().size(), 1);
        if (checks && newer) {
            QTRY_COMPARE(server.count("/Ombrel/changelog.html"), 2); // the check, the window
            QTRY_COMPARE(visibleUpdateWindows(), 1);
        } else if (checks) {
            // The answer was handled once the time of the check is stored.
            QTRY_VERIFY(settingsFile().contains("LastUpdateCheck"));
            // Time for a second request that must not come.
            QTest::qWait(300);
            QCOMPARE(server.count("/Ombrel/changelog.html"), 1);
            QCOMPARE(visibleUpdateWindows(), 0);
        } else {
            // No check means no request at all, not only no window.
            QTest::qWait(200);
            QCOMPARE(server.requests.size(), 0);
        }
        QCOMPARE(boxes, 0);
        // A broken settings file makes its own report, so silence is required only where the check
        // ran.
        if (checks)
            QVERIFY(mReports.isEmpty());
    }

    // Help > Check for Updates is enabled and reports the outcome in a message box.
    void checkForUpdatesIsALoudCheck() {
        HttpTestServer server;
        QVERIFY(server.start());
        // The same version as the app, so the loud check has to answer that it is the latest.
        server.route("/Ombrel/changelog.html", "1.0");
        qputenv("OMBREL_WEB_BASE", server.base());
        QVERIFY(QDir().mkpath(Globals::DataFolder()));
        // No launch runs in this test; without a load, Set would raise kNotLoaded when the check
        // stores anything.
        QVSettings::Load();
        App::instance()->Event_NewDocument();
        QTRY_COMPARE(mainWindows().size(), 1);
        winDropFiles* window = mainWindows().first();
        QVERIFY(QTest::qWaitForWindowActive(window));
        auto* item = window->findChild<QAction*>(QStringLiteral("HelpCheckforUpdates"));
        QVERIFY(item);
        QVERIFY(item->isEnabled());
        QString text, explanation;
        QTimer answer;
        // Reads the box before accepting it; accepting ends the box's own loop, so that trigger()
        // returns.
        connect(&answer, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                text = box->text();
                explanation = box->informativeText();
                box->accept();
            }
        });
        answer.start(20);
        item->trigger();
        QTRY_COMPARE(explanation, QStringLiteral("This software is the latest version."));
        QCOMPARE(text, QStringLiteral("Check For Updates"));
        // One request only: with no newer version no update window asks for the change log again.
        QCOMPARE(server.requests, QList<QByteArray>{"/Ombrel/changelog.html"});
        QVERIFY(mReports.isEmpty());
    }

    void donateOpensTheDonationPage() {
        UrlCatcher catcher;
        // https addresses go to the catcher instead of a browser.
        QDesktopServices::setUrlHandler("https", &catcher, "open");
        App::instance()->Event_NewDocument();
        QTRY_COMPARE(mainWindows().size(), 1);
        QVERIFY(dispatchMenuItem(MenuNames::HelpDonate));
        // Unset before the checks, so that a failing QCOMPARE, which returns at once, cannot leave
        // the handler to later tests.
        QDesktopServices::unsetUrlHandler("https");
        QCOMPARE(catcher.urls.size(), 1);
        QCOMPARE(catcher.urls.first().scheme(), QStringLiteral("https"));
        QCOMPARE(catcher.urls.first().path(), QStringLiteral("/donate"));
        // Only scheme and path are fixed here; the host is whatever the base names.
        QVERIFY(!catcher.urls.first().host().isEmpty());
        QCOMPARE(mainWindows().size(), 1);
    }

    // Offscreen there is no browser: the menu item must not fail silently, and its one report
    // names the address so that the user can open it by hand.
    void donateWithoutABrowserReportsTheAddress() {
        App::instance()->Event_NewDocument();
        QTRY_COMPARE(mainWindows().size(), 1);
        auto* donate = mainWindows().first()->findChild<QAction*>(QStringLiteral("HelpDonate"));
        QVERIFY(donate);
        donate->trigger();
        QCOMPARE(mReports.size(), 1);
        // The expected text is built from the app's own donation address, fully encoded as the
        // report gives it.
        const QString address = App::donateUrl().toString(QUrl::FullyEncoded);
        QVERIFY(address.endsWith(QStringLiteral("/donate")));
        QCOMPARE(mErrorReports.first().heading, QStringLiteral("Ombrel could not open a web page"));
        QCOMPARE(mErrorReports.first().details(), "No web browser could open " + address +
                                                      ". Open this address in a browser by hand.");
        QCOMPARE(mainWindows().size(), 1);
    }

    // Docks tie a window to its launcher through the desktop file name (Wayland) and through
    // StartupWMClass matching the window's X11 class, which Qt takes from the application name.
    void desktopEntryMatchesTheWindows() {
        QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("app.ombrel.Ombrel"));
        const QString path = QStringLiteral(OMBREL_DESKTOP_ENTRY);
        QCOMPARE(QFileInfo(path).fileName(), QGuiApplication::desktopFileName() + ".desktop");
        const QMap<QString, QString> entry = desktopEntry(path);
        QCOMPARE(entry.value("StartupWMClass"), QGuiApplication::applicationName());
        QCOMPARE(entry.value("Name"), QGuiApplication::applicationName());
        QCOMPARE(entry.value("Type"), QStringLiteral("Application"));
    }

    void desktopEntryIsValid() {
        const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
        if (validator.isEmpty())
            QSKIP("desktop-file-validate is not installed (package desktop-file-utils)");
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(validator, {QStringLiteral(OMBREL_DESKTOP_ENTRY)});
        // Twenty seconds at most; a validator that hangs fails the test.
        QVERIFY(process.waitForFinished(20000));
        const QString output = QString::fromLocal8Bit(process.readAll());
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QVERIFY2(process.exitCode() == 0, qPrintable(output));
        // Exit code 0 is not enough: warnings, which the validator does not count as failures,
        // must be absent too.
        QVERIFY2(!output.contains("error") && !output.contains("warning"), qPrintable(output));
    }

private:
    // The keys of the [Desktop Entry] group.
    static QMap<QString, QString> desktopEntry(const QString& path) {
        // Empty when the file cannot be opened, so every key comparison in the caller then fails.
        QMap<QString, QString> keys;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return keys;
        bool inEntry = false;
        while (!file.atEnd()) {
            // A header line switches collecting on only for the [Desktop Entry] group; comment
            // lines are skipped, and section(1) keeps all after the first '=', so "Exec=a=b" gives
            // key Exec, value "a=b".
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            if (line.startsWith('['))
                inEntry = line == QStringLiteral("[Desktop Entry]");
            else if (inEntry && line.contains('=') && !line.startsWith('#'))
                keys.insert(line.section('=', 0, 0).trimmed(), line.section('=', 1).trimmed());
        }
        return keys;
    }
};

int main(int argc, char** argv) {
    // The App must exist before qExec, because initTestCase checks App::instance().
    App app(argc, argv);
    TestApp test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_app.moc"
