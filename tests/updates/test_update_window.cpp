// The "Software Update" window: built hidden, shown once its change log has loaded from a real
// server on 127.0.0.1; its texts, layout, check box, buttons, menu items and frame.

#include "mainwindow/menu_handlers.h"
#include "platform/errors.h"
#include "platform/guard.h"
#include "platform/system_colors.h"
#include "settings/data_folder.h"
#include "settings/qvsettings.h"
#include "tests/support/gnome_contrast.h"
#include "tests/support/http_test_server.h"
#include "tests/support/https_test_server.h"
#include "tests/support/paint_reports.h"
#include "tests/support/url_catcher.h"
#include "tests/support/window_buttons.h"
#include "updates/change_log_page.h"
#include "updates/html_viewer.h"
#include "updates/localized_string.h"
#include "updates/qvupdates.h"
#include "updates/windows_button.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTextCursor>
#include <QTextDocument>
#include <QTranslator>
#include <QtTest>

#include <memory>

namespace {

// Translates the keys it is given, like an id-based .qm file.
class MapTranslator : public QTranslator {
public:
    // Keys are the source texts, which here are ids such as
    // "QVUpdates.Update_Available_explanation"; a key not in the map gives an empty string, which
    // Qt's translate treats as no translation, so the caller's default text is used.
    QHash<QString, QString> texts;
    // Answers false so Qt treats this translator as holding translations, although no .qm file was
    // ever loaded into it.
    bool isEmpty() const override { return false; }
    // Context, disambiguation and plural count are ignored: only the source text is looked up, as
    // an id-based file does.
    QString translate(const char*, const char* sourceText, const char*, int) const override {
        return texts.value(QString::fromUtf8(sourceText));
    }
};

// Path the window requests under the base in OMBREL_WEB_BASE; the tests compare server requests
// and the viewer's URL path with it.
const QByteArray kChangeLog = "/Ombrel/changelog.html";

// Wraps a body fragment in a minimal HTML document with a title, so routes differ only in their
// body.
QByteArray page(const QByteArray& body) {
    return "<html><head><title>Changes</title></head><body>" + body + "</body></html>";
}

// Only Window and WindowText are set, the rest stay at their defaults; the frame colour tests
// expect the outline to take its RGB from WindowText.
QPalette paletteWith(const QColor& window, const QColor& text) {
    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    return palette;
}

// init deletes the data folder, so this file does not exist until a test or the window writes it.
QString settingsPath() {
    return QDir(Globals::DataFolder()).filePath(QStringLiteral("settings.json"));
}

// QVERIFY here fails the test but returns only from this helper, so the caller goes on after a
// failed open.
void writeSettings(const QByteArray& json) {
    QDir().mkpath(Globals::DataFolder());
    QFile file(settingsPath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(json);
}

// An unreadable or absent file gives an empty array, which the "no file" row of
// checkBoxFollowsTheSetting compares against.
QByteArray readSettings() {
    QFile file(settingsPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Clicks the link whose text is linkText in the viewer, as a user would.
void clickLink(HTMLViewer* viewer, const QString& linkText) {
    // find selects the first match of linkText, or returns a null cursor when the text is not in
    // the page.
    QTextCursor cursor = viewer->document()->find(linkText);
    QVERIFY2(!cursor.isNull(), qPrintable(linkText));
    // Collapses the selection to one character into the match, so the click point lies inside the
    // link rather than on its left edge next to the preceding text.
    cursor.setPosition(cursor.selectionStart() + 1);
    // QTextEdit::cursorRect gives viewport coordinates, which is why the click goes to viewport()
    // and not to the viewer itself.
    const QPoint at = viewer->cursorRect(cursor).center();
    QTest::mouseClick(viewer->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

// A font at which every text of the window fits its design geometry.
QFont designFont() {
    // At this font the window keeps its 660 x 380 design size and exact geometries, as the 6 and 7
    // pt rows of fitsEveryFontSize check.
    return QFont(QStringLiteral("DejaVu Sans"), 7);
}

// The window's seven controls, in the order they are made.
QList<QWidget*> controlsOf(const QVUpdates* window) {
    // fitsEveryFontSize indexes this list by position against its design and after lists, so the
    // order must stay icon, message, explanation, notes, OK, Close, check box.
    return {window->cvsIcon(), window->lblMsg(),   window->lblExplanation(), window->ctlNotes(),
            window->btnOK(),   window->btnClose(), window->chkUpdates()};
}

// Builds the failure message text, e.g. "btnOK at 520,340 120x20, hint 110x20".
QString describe(const QWidget* control) {
    const QRect r = control->geometry();
    const QSize hint = control->sizeHint();
    return QStringLiteral("%1 at %2,%3 %4x%5, hint %6x%7")
        .arg(control->objectName())
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height())
        .arg(hint.width())
        .arg(hint.height());
}

// No text is clipped: every control is as large as its size hint asks (the explanation, which
// wraps, as high as its lines need at its width; the change log scrolls), lies inside the
// window and overlaps no other control, the change log's frame included.
void checkNothingIsClipped(const QVUpdates* window) {
    // First pass: every control inside the window, and large enough for its text.
    const QList<QWidget*> controls = controlsOf(window);
    for (const QWidget* control : controls) {
        const QRect r = control->geometry();
        QVERIFY2(window->rect().contains(r), qPrintable(describe(control)));
        // The change log scrolls, so its size hint is no minimum.
        if (control == window->ctlNotes())
            continue;
        // The explanation wraps, so the height its lines need at its current width is checked
        // instead of its size hint.
        if (control == window->lblExplanation()) {
            QVERIFY2(control->heightForWidth(r.width()) <= r.height(),
                     qPrintable(describe(control)));
            continue;
        }
        // Width and height against the size hint separately, so a failure names which dimension is
        // short.
        QVERIFY2(control->sizeHint().width() <= r.width(), qPrintable(describe(control)));
        QVERIFY2(control->sizeHint().height() <= r.height(), qPrintable(describe(control)));
    }
    // Second pass: every unordered pair is tested once, j starting past i.
    for (qsizetype i = 0; i < controls.size(); ++i) {
        for (qsizetype j = i + 1; j < controls.size(); ++j) {
            QRect a = controls[i]->geometry();
            // When the viewer is the first control of the pair its painted outline is used, one
            // unit larger on each side, e.g. 96,60,544,268 becomes 95,59,546,270.
            if (controls[i] == window->ctlNotes())
                a = window->frameRect();
            const QRect b = controls[j]->geometry();
            QVERIFY2(!a.intersects(b), qPrintable(describe(controls[i]) + QStringLiteral(" and ") +
                                                  describe(controls[j])));
        }
    }
}

// An update window whose frame cannot be drawn.
class FailingPaintWindow : public QVUpdates {
public:
    // Throws on every paint; paintFailureIsReportedAfterThePaint expects one report for two such
    // paints, given after the paint ends.
    void Event_Paint(QPainter&) override { throw NilObjectException("no tertiary label colour"); }
};

// Whether the viewer's fetch has ended, whatever its outcome.
bool loadEnded(HTMLViewer* viewer) {
    // Before the viewer creates its connection this is false, so a wait on it cannot end before
    // the fetch has started.
    const auto* connection = viewer->findChild<UrlConnection*>();
    return connection != nullptr && !connection->isRunning();
}

} // namespace

// Each test starts from init's fresh data folder, settings and routes, and cleanup deletes its
// windows and undoes application-wide font, palette, contrast and URL handler changes.
class TestUpdateWindow : public QObject {
    Q_OBJECT

    HttpTestServer* mServer = nullptr;
    // Receives URLs once a test routes "http" to it through QDesktopServices::setUrlHandler, so no
    // browser is started; cleanup clears it.
    UrlCatcher mCatcher;
    // Messages of unhandled error reports; tests that expect none check this list is empty.
    QStringList mReports;
    // Full reports, for tests that check heading and details.
    QList<ErrorReport> mErrorReports;
    // QPointer becomes null when a window deletes itself on close, so cleanup deletes only those
    // still alive.
    QList<QPointer<QVUpdates>> mWindows;
    // Captured once in initTestCase and restored after every test, since several tests set an
    // application font.
    QFont mDefaultFont;

    // Routes every unhandled error report into both lists; init calls it before each test.
    void recordReports() {
        setUnhandledErrorReport([this](const ErrorReport& report) {
            mReports.append(report.message);
            mErrorReports.append(report);
        });
    }

    // A window as the update checker builds it: new, version assigned, Show.
    QVUpdates* makeWindow(const QString& version = QStringLiteral("1.0"), bool show = true) {
        // Closing deletes the window, so tests detect a close by a QPointer turning null.
        auto* window = new QVUpdates();
        window->setAttribute(Qt::WA_DeleteOnClose);
        mWindows.append(window);
        // The version is set before Show because the explanation text is built from it.
        window->Version(version);
        // Show only starts the change log load; the window becomes visible once the page has
        // arrived.
        if (show)
            window->Show();
        return window;
    }
    // qWaitFor gives up after its default five seconds; callers then get null and fail at their
    // QVERIFY.
    QVUpdates* shownWindow() {
        QVUpdates* window = makeWindow();
        if (!QTest::qWaitFor([window] { return window->isVisible(); }))
            return nullptr;
        return window;
    }

private slots:
    void initTestCase() {
        // Settings are kept in memory, apart from the settings.json file the tests write and read
        // themselves.
        useMemorySettingsBackend();
        setGnomeHighContrast(false);
        // Keeps the paths QStandardPaths returns apart from the user's real folders.
        QStandardPaths::setTestModeEnabled(true);
        // Without this, closing the last test window would make the application quit in the middle
        // of the run.
        QApplication::setQuitOnLastWindowClosed(false);
        mServer = new HttpTestServer(this);
        QVERIFY(mServer->start());
        // Points the window's web addresses at the local server;
        // openWebsiteOpensTheProductPageAndClosesOnlyItsWindow expects base plus "/Ombrel/".
        qputenv("OMBREL_WEB_BASE", mServer->base());
        // Lets the https tests' server certificates pass Qt's checks where the certificate rows
        // say they should.
        QVERIFY(trustTestCertificates());
        mDefaultFont = QApplication::font();
    }
    void init() {
        recordReports();
        mReports.clear();
        mErrorReports.clear();
        // Per-test request log, so counts and lists compared below start at zero.
        mServer->requests.clear();
        // The default change log holds a relative link, resolved against the page's URL to
        // /Ombrel/other.html.
        mServer->route(kChangeLog, page("<h1>Ombrel 1.0.1</h1><p>Fixes.</p>"
                                        "<p><a href=\"other.html\">older changes</a></p>"));
        mServer->route("/Ombrel/other.html", page("<h1>Older changes</h1>"));
        // A fresh, empty data folder means no settings.json at the start of a test.
        QDir(Globals::DataFolder()).removeRecursively();
        QVERIFY(QDir().mkpath(Globals::DataFolder()));
        // Settings are dropped and loaded again from the empty folder, so nothing carries over
        // from the previous test.
        QVSettings::detail::resetForTests();
        QVSettings::Load();
    }
    void cleanup() {
        // delete on a null QPointer's data is a no-op, which covers windows that already closed
        // themselves.
        for (const QPointer<QVUpdates>& window : mWindows)
            delete window.data();
        mWindows.clear();
        QApplication::setFont(mDefaultFont);
        QApplication::setPalette(QPalette());
        setGnomeHighContrast(false);
        // Handlers a test installed are removed so later tests do not send URLs to mCatcher.
        QDesktopServices::unsetUrlHandler("http");
        QDesktopServices::unsetUrlHandler("https");
        mCatcher.urls.clear();
    }

    // Show only starts the load; the window appears once the page is there.
    void hiddenUntilThePageHasLoaded() {
        QVUpdates* window = makeWindow();
        // Right after Show nothing is shown yet; the load has only started.
        QVERIFY(!window->isVisible());
        QTRY_VERIFY(window->isVisible());
        // Exactly one request, for the change log, and nothing else.
        QCOMPARE(mServer->requests, QList<QByteArray>{kChangeLog});
        QVERIFY(window->ctlNotes()->toPlainText().contains("Ombrel 1.0.1"));
        QCOMPARE(window->ctlNotes()->url().path(), QString(kChangeLog));
        // The document's base URL is the page's URL, so relative links and images resolve under
        // /Ombrel/.
        QCOMPARE(window->ctlNotes()->document()->baseUrl(), window->ctlNotes()->url());
        QVERIFY(mReports.isEmpty());
    }

    void staysHiddenWhenThePageDoesNotLoad_data() {
        QTest::addColumn<int>("mode");
        QTest::newRow("404 page") << 0;
        QTest::newRow("500 page") << 1;
        QTest::newRow("server never answers") << 2;
        QTest::newRow("server hangs up mid-page") << 3;
    }
    void staysHiddenWhenThePageDoesNotLoad() {
        QFETCH(int, mode);
        HttpTestServer::Response response;
        response.body = page("<p>Something</p>");
        // Rows map 0 to 404, 1 to 500, and 2 and 3 to a 200 that is either never sent or cut off
        // mid-body.
        response.status = mode == 0 ? 404 : mode == 1 ? 500 : 200;
        if (mode == 2)
            response.mode = HttpTestServer::Response::Mode::Silent;
        if (mode == 3)
            response.mode = HttpTestServer::Response::Mode::CloseMidBody;
        mServer->route(kChangeLog, response);
        QVUpdates* window = makeWindow();
        QSignalSpy complete(window->ctlNotes(), &HTMLViewer::DocumentComplete);
        // Waits until the request has reached the server, then gives the window 300 ms in which it
        // must not show.
        QTRY_COMPARE(mServer->count(kChangeLog), 1);
        QTest::qWait(300);
        QVERIFY(!window->isVisible());
        // DocumentComplete is never emitted for a failed load.
        QCOMPARE(complete.count(), 0);
        QVERIFY(mReports.isEmpty());
    }

    // Over https a redirect is followed to https only: one to plain http leaves the window
    // hidden, and the http server is never asked.
    void httpsRedirectIsNeverFollowedToHttp_data() {
        QTest::addColumn<bool>("toHttps");
        QTest::newRow("https to https, followed") << true;
        QTest::newRow("https to http, refused") << false;
    }
    void httpsRedirectIsNeverFollowedToHttp() {
        QFETCH(bool, toHttps);
        HttpsTestServer secure;
        QVERIFY(secure.start());
        // For the https row the redirect stays on the secure server; for the http row it points at
        // the plain server.
        HttpTestServer* target = toHttps ? &secure : mServer;
        const QByteArray moved = "/Ombrel/new-changelog.html";
        target->route(moved, page("<h1>Moved here</h1>"));
        HttpTestServer::Response redirect;
        redirect.status = 302;
        // An absolute address, so the scheme of the target decides whether it is followed.
        redirect.location = target->base() + moved;
        redirect.body = page("<p>Moved</p>");
        secure.route(kChangeLog, redirect);
        // The variable is set only around makeWindow: the request still reaches the secure server
        // after it is restored, so the address is fixed while the window is built and shown.
        qputenv("OMBREL_WEB_BASE", secure.base());
        QVUpdates* window = makeWindow();
        qputenv("OMBREL_WEB_BASE", mServer->base());
        HTMLViewer* viewer = window->ctlNotes();
        QSignalSpy complete(viewer, &HTMLViewer::DocumentComplete);
        // Waits on the connection's end, not on visibility, since the refused case never shows.
        QTRY_VERIFY(loadEnded(viewer));
        QCOMPARE(secure.count(kChangeLog), 1);
        // The plain server's count for the moved page stays 0 when the redirect is refused.
        QCOMPARE(target->count(moved), toHttps ? 1 : 0);
        if (toHttps) {
            QTRY_VERIFY(window->isVisible());
            QCOMPARE(complete.count(), 1);
            // After a followed redirect the viewer's URL is the target, not the change log
            // address.
            QCOMPARE(viewer->url(), QUrl(secure.base() + moved));
            QVERIFY(viewer->toPlainText().contains("Moved here"));
        } else {
            QTest::qWait(100);
            QVERIFY(!window->isVisible());
            QCOMPARE(complete.count(), 0);
            // A refused load leaves the viewer with no URL and no page text.
            QVERIFY(viewer->url().isEmpty());
            QVERIFY(!viewer->toPlainText().contains("Moved"));
            QCOMPARE(mServer->count(moved), 0);
        }
        QVERIFY(mReports.isEmpty());
    }

    // Qt's certificate checks stay on: a certificate it does not trust, or one made out for
    // another host, leaves the window hidden, and no request ever reaches the server.
    void certificatesAreChecked_data() { addCertificateRows(); }
    void certificatesAreChecked() {
        QFETCH(TestCertificate, certificate);
        QFETCH(bool, accepted);
        // Each row's certificate decides whether Qt's checks accept the server.
        HttpsTestServer secure(certificate);
        QVERIFY(secure.start());
        secure.route(kChangeLog, page("<h1>Ombrel 1.0.1</h1>"));
        qputenv("OMBREL_WEB_BASE", secure.base());
        QVUpdates* window = makeWindow();
        qputenv("OMBREL_WEB_BASE", mServer->base());
        HTMLViewer* viewer = window->ctlNotes();
        QSignalSpy complete(viewer, &HTMLViewer::DocumentComplete);
        QTRY_VERIFY(loadEnded(viewer));
        if (accepted) {
            QTRY_VERIFY(window->isVisible());
            QCOMPARE(complete.count(), 1);
            // Accepted: exactly one request, for the change log.
            QCOMPARE(secure.requests, QList<QByteArray>{kChangeLog});
            QCOMPARE(viewer->url(), QUrl(secure.base() + kChangeLog));
        } else {
            QTest::qWait(100);
            QVERIFY(!window->isVisible());
            QCOMPARE(complete.count(), 0);
            // Rejected: the TLS handshake fails before any HTTP request is sent, so the server
            // logs nothing.
            QVERIFY(secure.requests.isEmpty());
            QVERIFY(viewer->url().isEmpty());
        }
        QVERIFY(mReports.isEmpty());
    }

    // Following a link in the change log completes another load: the window shows again, and
    // the change log is not fetched a second time.
    void laterLoadShowsAgainWithoutReloading() {
        QVUpdates* window = shownWindow();
        QVERIFY(window);
        // Hidden first, so the window becoming visible again can only come from the second load.
        window->hide();
        clickLink(window->ctlNotes(), "older changes");
        QTRY_VERIFY(window->isVisible());
        QVERIFY(window->ctlNotes()->toPlainText().contains("Older changes"));
        // The link loads other.html alone; the change log is still fetched once.
        QCOMPARE(mServer->count(kChangeLog), 1);
        QCOMPARE(mServer->count("/Ombrel/other.html"), 1);
        QCOMPARE(window->ctlNotes()->url().path(), QString("/Ombrel/other.html"));
    }

    void linksOtherThanWebAreNotFollowed_data() {
        QTest::addColumn<QByteArray>("href");
        QTest::newRow("file") << QByteArray("file:///etc/hostname");
        QTest::newRow("qrc") << QByteArray("qrc:/imgIcon64.png");
        QTest::newRow("data") << QByteArray("data:text/html,<h1>injected</h1>");
        QTest::newRow("javascript") << QByteArray("javascript:alert(1)");
        QTest::newRow("ftp") << QByteArray("ftp://127.0.0.1/x");
    }
    void linksOtherThanWebAreNotFollowed() {
        QFETCH(QByteArray, href);
        // Each row puts one link with a non-web scheme into an otherwise normal page.
        mServer->route(kChangeLog, page("<p>Before <a href=\"" + href + "\">elsewhere</a></p>"));
        QVUpdates* window = shownWindow();
        QVERIFY(window);
        HTMLViewer* viewer = window->ctlNotes();
        QSignalSpy complete(viewer, &HTMLViewer::DocumentComplete);
        // The whole HTML is compared after the click, so any change to the page shows up.
        const QString before = viewer->toHtml();
        clickLink(viewer, "elsewhere");
        // No signal is awaited here, so a fixed 200 ms gives any load time to start.
        QTest::qWait(200);
        QCOMPARE(complete.count(), 0);
        QCOMPARE(viewer->toHtml(), before);
        QCOMPARE(viewer->url().path(), QString(kChangeLog));
        // Only the first change log request reached the server.
        QCOMPARE(mServer->requests.size(), 1);
    }

    // Pictures and style sheets of the page are never fetched, from anywhere.
    void pageResourcesAreNotLoaded() {
        // One image each by absolute file path, by resource path and by relative address, which
        // would resolve to /Ombrel/pic.png on the server.
        mServer->route(kChangeLog, page("<img src=\"file:///usr/share/pixmaps/debian-logo.png\">"
                                        "<img src=\"qrc:/imgIcon64.png\"><img src=\"pic.png\">"
                                        "<p>Text</p>"));
        QVUpdates* window = shownWindow();
        QVERIFY(window);
        QTest::qWait(100);
        // The relative picture was not requested either: the change log is the only request.
        QCOMPARE(mServer->requests, QList<QByteArray>{kChangeLog});
        const QTextDocument* doc = window->ctlNotes()->document();
        // The page gets a blank 1 x 1 stand-in, never the icon.
        const QVariant icon =
            doc->resource(QTextDocument::ImageResource, QUrl("qrc:/imgIcon64.png"));
        // The document holds a 1 x 1 image for the resource address, so the application's real
        // icon was not loaded into the page.
        QCOMPARE(icon.value<QImage>().size(), QSize(1, 1));
    }

    // Unbroken, a megabyte of one word took Qt's line breaking about a minute. It is shown up
    // to the text cap, with break opportunities, and the closing line.
    void megabyteWordIsShownPromptly() {
        // One million bytes of a single letter, with no space anywhere.
        const QByteArray word(1000 * 1000, 'w');
        // Served without html or body tags, only a paragraph around the word.
        mServer->route(kChangeLog, "<p>" + word + "</p>");
        QVUpdates* window = makeWindow();
        // A longer timeout than the default, for the time taken to prepare a large page.
        QTRY_VERIFY_WITH_TIMEOUT(window->isVisible(), 20000);
        QString text = window->ctlNotes()->toPlainText();
        // Zero-width spaces (U+200B) are put into the word as break opportunities.
        QVERIFY(text.contains(QChar(0x200B)));
        text.remove(QChar(0x200B));
        // With them removed the text is exactly kMaxTextCharacters letters, a newline, and then
        // kLeftOutLine.
        QCOMPARE(text, QString(ChangeLogPage::kMaxTextCharacters, 'w') + "\n" +
                           ChangeLogPage::kLeftOutLine);
    }

    // A huge page is cut at the cap, and what arrived is shown up to the text cap.
    void hugePageIsCutAndShown() {
        // HEAD comes before the bulk and TAIL after it, so the test can tell whether the end of
        // the page was dropped.
        QByteArray body = "<html><body><p>HEAD</p><pre>";
        const QByteArray line(1023, 'x');
        // Appends 1024-byte lines (1023 letters and a newline) until the body reaches at least 20
        // MiB, 20 971 520 bytes.
        while (body.size() < 20 * 1024 * 1024)
            body += line + '\n';
        body += "</pre><p>TAIL</p></body></html>";
        mServer->route(kChangeLog, body);
        QVUpdates* window = makeWindow();
        QTRY_VERIFY_WITH_TIMEOUT(window->isVisible(), 20000);
        QString text = window->ctlNotes()->toPlainText();
        text.remove(QChar(0x200B)); // the lines are longer than an unbroken run may be
        // The first 1023-letter line survives intact, right after HEAD.
        QVERIFY(text.startsWith("HEAD\n" + QString(1023, 'x') + "\n"));
        // TAIL lay past the cut, so it must not appear.
        QVERIFY(!text.contains("TAIL"));
        QVERIFY(text.endsWith(ChangeLogPage::kLeftOutLine));
        // Allows 100 characters over the text cap for the HEAD line, the newlines and the closing
        // line.
        QVERIFY(text.size() <= ChangeLogPage::kMaxTextCharacters + 100);
    }

    void explanationNamesTheVersion_data() {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("text");
        QTest::newRow("1.0") << "1.0"
                             << "You have version 1.0. Would you like to open the website to "
                                "download the update?";
        QTest::newRow("empty") << ""
                               << "You have version . Would you like to open the website to "
                                  "download the update?";
        QTest::newRow("markup stays text") << "<b>2</b>"
                                           << "You have version <b>2</b>. Would you like to open "
                                              "the website to download the update?";
    }
    void explanationNamesTheVersion() {
        QFETCH(QString, version);
        QFETCH(QString, text);
        QVUpdates* window = makeWindow(version, false);
        QCOMPARE(window->lblExplanation()->text(), text);
        // Plain text format keeps markup in the version, as the "<b>2</b>" row checks, shown as
        // typed.
        QCOMPARE(window->lblExplanation()->textFormat(), Qt::PlainText);
        // A second assignment replaces the first version.
        window->Version("3.1");
        // Expected text is the row's text with only the version swapped, e.g. "version 1.0."
        // becomes "version 3.1.".
        QCOMPARE(window->lblExplanation()->text(),
                 QString(text).replace("version " + version + ".", "version 3.1."));
    }

    void translatedExplanation_data() {
        QTest::addColumn<QString>("translation");
        QTest::addColumn<QString>("text");
        QTest::newRow("placeholder twice") << "Version %version% (%version%) ist da."
                                           << "Version 1.0 (1.0) ist da.";
        QTest::newRow("no placeholder") << "Neue Version."
                                        << "Neue Version.";
        QTest::newRow("other case is not the placeholder") << "Du hast %VERSION%."
                                                           << "Du hast %VERSION%.";
    }
    void translatedExplanation() {
        QFETCH(QString, translation);
        QFETCH(QString, text);
        MapTranslator translator;
        // The id of the explanation text in an id-based translation.
        translator.texts.insert("QVUpdates.Update_Available_explanation", translation);
        QVERIFY(QCoreApplication::installTranslator(&translator));
        QVUpdates* window = makeWindow("1.0", false);
        // The translator is removed right after the window is built, so the window's texts must
        // already have been read while it was built.
        QCoreApplication::removeTranslator(&translator);
        // Every %version% is replaced; %VERSION% in other case is left as typed.
        QCOMPARE(window->lblExplanation()->text(), text);
        // The untranslated texts keep their English defaults.
        QCOMPARE(window->lblMsg()->text(), QString("An update for this software is available!"));
    }

    void englishDefaultsWithoutTranslations() {
        // With no translator installed the static texts are their English defaults.
        QCOMPARE(QVUpdates::Cancel(), QString("Cancel"));
        QCOMPARE(QVUpdates::Check_at_launch(), QString("Automatically check for updates"));
        QCOMPARE(QVUpdates::Check_For_Updates(), QString("Check For Updates"));
        QCOMPARE(QVUpdates::kClose(), QString("Close"));
        QCOMPARE(QVUpdates::Open_Website(), QString("Open Website"));
        QCOMPARE(QVUpdates::Software_Update(), QString("Software Update"));
        QCOMPARE(QVUpdates::This_version_current(),
                 QString("This software is the latest version."));
        QCOMPARE(QVUpdates::Update_Available(),
                 QString("An update for this software is available!"));
        // The explanation template still holds its %version% placeholder; the window fills it in.
        QCOMPARE(QVUpdates::Update_Available_explanation(),
                 QString("You have version %version%. Would you like to open the website to "
                         "download the update?"));

        QVUpdates* window = makeWindow("1.0", false);
        QCOMPARE(window->windowTitle(), QString("Software Update"));
        QCOMPARE(window->lblMsg()->text(), QVUpdates::Update_Available());
        QVERIFY(window->lblMsg()->font().bold());
        QVERIFY(!window->lblExplanation()->font().bold());
        QVERIFY(window->lblExplanation()->wordWrap());
        QCOMPARE(window->btnOK()->text(), QString("Open Website"));
        QCOMPARE(window->btnClose()->text(), QString("Close"));
        QCOMPARE(window->chkUpdates()->text(), QString("Automatically check for updates"));
        // The icon has an image to show.
        QVERIFY(!window->cvsIcon()->pixmap().isNull());
    }

    // A real id-based .qm file, compiled from tests/updates/ombrel_test_de.ts.
    void idBasedTranslationFile() {
        QTranslator translator;
        // The .qm file is read from the application's resources.
        QVERIFY(translator.load(":/i18n/ombrel_test_de.qm"));
        QVERIFY(QCoreApplication::installTranslator(&translator));
        // Both texts are read while the translator is installed.
        const QString close = QVUpdates::kClose();
        const QString website = QVUpdates::Open_Website();
        QVUpdates* window = makeWindow("1.0", false);
        QCoreApplication::removeTranslator(&translator);
        QCOMPARE(close, QString("Schlie\u00dfen"));
        // An id absent from the file gives the English default.
        QCOMPARE(website, QString("Open Website")); // not in the file
        QCOMPARE(window->btnClose()->text(), QString("Schlie\u00dfen"));
        // The title is a fixed text in every language.
        QCOMPARE(window->windowTitle(), QString("Software Update"));
        // With the translator removed, the default passed to GetLocalizedString comes back
        // unchanged.
        QCOMPARE(GetLocalizedString("QVUpdates.kClose", "Close"), QString("Close"));
    }

    void layoutFollowsTheWindowSize_data() {
        QTest::addColumn<QSize>("asked");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("notes");
        QTest::addColumn<QRect>("ok");
        QTest::addColumn<QRect>("close");
        QTest::addColumn<QRect>("check");
        QTest::addColumn<int>("labelWidth");
        QTest::addColumn<QRect>("frame");
        // Design row: buttons 40 units above the bottom (380 - 340); OK ends 20 from the right
        // (520 + 120 = 640); Close ends 12 left of OK (428 + 80 = 508); the frame is the notes
        // rectangle grown one unit each way.
        QTest::newRow("design size")
            << QSize(660, 380) << QSize(660, 380) << QRect(96, 60, 544, 268)
            << QRect(520, 340, 120, 20) << QRect(428, 340, 80, 20) << QRect(96, 340, 230, 20) << 544
            << QRect(95, 59, 546, 270);
        // Grown 100 both ways: the notes grow by 100 in each dimension, the buttons move by 100,
        // labels widen to 644.
        QTest::newRow("grown by 100 both ways")
            << QSize(760, 480) << QSize(760, 480) << QRect(96, 60, 644, 368)
            << QRect(620, 440, 120, 20) << QRect(528, 440, 80, 20) << QRect(96, 440, 230, 20) << 644
            << QRect(95, 59, 646, 370);
        // 500 x 200 is clamped to the 660 x 300 minimum; the notes lose the 80 units of height,
        // 268 - 80 = 188.
        QTest::newRow("smaller than the minimum")
            << QSize(500, 200) << QSize(660, 300) << QRect(96, 60, 544, 188)
            << QRect(520, 260, 120, 20) << QRect(428, 260, 80, 20) << QRect(96, 260, 230, 20) << 544
            << QRect(95, 59, 546, 190);
    }
    void layoutFollowsTheWindowSize() {
        QFETCH(QSize, asked);
        QFETCH(QSize, size);
        QFETCH(QRect, notes);
        QFETCH(QRect, ok);
        QFETCH(QRect, close);
        QFETCH(QRect, check);
        QFETCH(int, labelWidth);
        QFETCH(QRect, frame);
        // The design font gives the exact geometry the rows give.
        QApplication::setFont(designFont());
        QVUpdates* window = makeWindow("1.0", false);
        QCOMPARE(window->size(), QSize(660, 380));
        QCOMPARE(window->minimumSize(), QSize(660, 300));
        QCOMPARE(window->maximumSize(), QSize(32000, 32000));
        // Qt's show, not Show, makes the window visible at once, without waiting for a change log.
        window->show();
        window->resize(asked);
        // The resize lands through the window system, so both size and layout are waited for.
        QTRY_COMPARE(window->size(), size);
        QTRY_COMPARE(window->ctlNotes()->geometry(), notes);
        QCOMPARE(window->btnOK()->geometry(), ok);
        QCOMPARE(window->btnClose()->geometry(), close);
        QCOMPARE(window->chkUpdates()->geometry(), check);
        QCOMPARE(window->cvsIcon()->geometry(), QRect(16, 12, 64, 64));
        QCOMPARE(window->lblMsg()->geometry(), QRect(96, 12, labelWidth, 20));
        // Both labels take the width of the change log and keep their own tops and heights.
        QCOMPARE(window->lblExplanation()->geometry(), QRect(96, 34, labelWidth, 20));
        QCOMPARE(window->frameRect(), frame);
    }

    // At the usual desktop font sizes nothing is clipped: controls whose texts need more room
    // grow, and the window with them; where everything fits, the design geometry stays.
    void fitsEveryFontSize_data() {
        QTest::addColumn<QFont>("font");
        QTest::addColumn<bool>("designFits");
        QTest::newRow("DejaVu Sans 6 pt") << QFont("DejaVu Sans", 6) << true;
        QTest::newRow("DejaVu Sans 7 pt") << designFont() << true;
        for (int points = 9; points <= 16; ++points)
            QTest::addRow("DejaVu Sans %d pt", points) << QFont("DejaVu Sans", points) << false;
        // Taller lines, as a desktop in a CJK language has them.
        QTest::newRow("Droid Sans Fallback 13 pt") << QFont("Droid Sans Fallback", 13) << false;
    }
    void fitsEveryFontSize() {
        QFETCH(QFont, font);
        QFETCH(bool, designFits);
        QApplication::setFont(font);
        QVUpdates* window = makeWindow("1.0", false);
        window->show();
        // Exposure means the layout for the current font has been applied.
        QVERIFY(QTest::qWaitForWindowExposed(window));
        checkNothingIsClipped(window);
        const QSize start = window->size();
        QVERIFY(start.width() >= 660 && start.height() >= 380);
        // As much room for the change log as the design gives it, at the start and at least.
        QCOMPARE(window->minimumSize(), start - QSize(0, 80));
        // Larger fonts grow the window around the change log, whose starting height stays 268.
        QCOMPARE(window->ctlNotes()->height(), 268);
        if (designFits) {
            // At 6 and 7 pt everything fits the design, so size and all seven geometries are
            // exactly the design ones.
            QCOMPARE(start, QSize(660, 380));
            const QList<QRect> design{{16, 12, 64, 64},   {96, 12, 544, 20},   {96, 34, 544, 20},
                                      {96, 60, 544, 268}, {520, 340, 120, 20}, {428, 340, 80, 20},
                                      {96, 340, 230, 20}};
            for (qsizetype i = 0; i < design.size(); ++i)
                QCOMPARE(controlsOf(window)[i]->geometry(), design[i]);
        }

        // Grown, the controls keep their anchoring: the icon and the labels' left sides stay,
        // the change log grows both ways, the buttons keep to the bottom right corner and the
        // check box to the bottom left.
        QList<QRect> before;
        for (const QWidget* control : controlsOf(window))
            before << control->geometry();
        // Grown from whatever size the font gave, not from the design size.
        window->resize(start + QSize(100, 100));
        QTRY_COMPARE(window->size(), start + QSize(100, 100));
        const QList<QRect> after{before[0],
                                 before[1].adjusted(0, 0, 100, 0),
                                 before[2].adjusted(0, 0, 100, 0),
                                 before[3].adjusted(0, 0, 100, 100),
                                 before[4].translated(100, 100),
                                 before[5].translated(100, 100),
                                 before[6].translated(0, 100)};
        for (qsizetype i = 0; i < after.size(); ++i)
            QCOMPARE(controlsOf(window)[i]->geometry(), after[i]);
        checkNothingIsClipped(window);
        // Asks for less than the minimum; the window must stop at its minimum size and still clip
        // nothing.
        window->resize(400, 200);
        QTRY_COMPARE(window->size(), window->minimumSize());
        checkNothingIsClipped(window);
    }

    // A font that changes while the window is open (the desktop's setting) is followed too.
    void followsAFontChange() {
        QApplication::setFont(designFont());
        QVUpdates* window = makeWindow("1.0", false);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->size(), QSize(660, 380));
        // A 16 pt font needs more room than the design gives, so the window must widen.
        QApplication::setFont(QFont("DejaVu Sans", 16));
        QTRY_VERIFY(window->width() > 660);
        checkNothingIsClipped(window);
        QApplication::setFont(designFont());
        // Back at the design font the window shrinks to the design size and the controls return to
        // their design places.
        QTRY_COMPARE(window->size(), QSize(660, 380));
        QCOMPARE(window->btnOK()->geometry(), QRect(520, 340, 120, 20));
    }

    // Close, minimise and maximise, but no full-screen button: macOS builds its buttons from
    // these flags and adds full screen whenever they are not customised.
    void windowButtons_data() { TestSupport::addWindowButtonRows(); }
    void windowButtons() {
        // Rows from the support helper: each window flag and whether the window should have it.
        QFETCH(Qt::WindowType, hint);
        QFETCH(bool, wanted);
        QVUpdates* window = makeWindow("1.0", false);
        window->show();
        TestSupport::checkWindowButton(*window, hint, wanted);
    }

    // A frame that cannot be drawn is reported once the paint is over: a modal box must not
    // open while a painter is active. A failure repeated by every paint is reported once.
    void paintFailureIsReportedAfterThePaint() {
        // Built directly, not through makeWindow, so it gets no version and no load; listing it
        // lets cleanup delete it.
        auto* window = new FailingPaintWindow();
        mWindows.append(window);
        // The helper paints the window twice and collects the reports made, noting whether each
        // came while painting.
        const QList<TestSupport::PaintReport> reports = TestSupport::reportsOfTwoPaints(*window);
        // Reports after this point go to this test's lists again.
        recordReports();
        // Two failing paints yield a single report.
        QCOMPARE(reports.size(), 1);
        QCOMPARE(reports[0].duringPaint, false);
        QCOMPARE(reports[0].report.heading, QString("Drawing the update window failed."));
        QCOMPARE(reports[0].report.message, QString("no tertiary label colour"));
    }

    void tabOrderAndButtonRoles() {
        // Tab walks a page's links before it leaves the viewer: this page has none.
        mServer->route(kChangeLog, page("<p>Fixes.</p>"));
        QVUpdates* window = shownWindow();
        QVERIFY(window);
        // Key clicks reach focus widgets only in the active window.
        QVERIFY(QTest::qWaitForWindowActive(window));
        // The default button takes Return, which is how Return opens the website in
        // returnOpensTheWebsiteAndEscapeCloses.
        QVERIFY(window->btnOK()->isDefault());
        QVERIFY(!window->btnClose()->isDefault());
        // The icon is skipped by Tab because it takes no focus.
        QCOMPARE(window->cvsIcon()->focusPolicy(), Qt::NoFocus);
        window->ctlNotes()->setFocus();
        // Starting in the viewer: check box, Close, OK, then round to the viewer again.
        const QList<QWidget*> order{window->chkUpdates(), window->btnClose(), window->btnOK(),
                                    window->ctlNotes()};
        for (QWidget* next : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
    }

    void returnOpensTheWebsiteAndEscapeCloses_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("opened");
        QTest::newRow("Return") << int(Qt::Key_Return) << true;
        QTest::newRow("Enter") << int(Qt::Key_Enter) << true;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << false;
    }
    void returnOpensTheWebsiteAndEscapeCloses() {
        QFETCH(int, key);
        QFETCH(bool, opened);
        // The website address goes to mCatcher instead of a browser.
        QDesktopServices::setUrlHandler("http", &mCatcher, "open");
        QPointer<QVUpdates> window = shownWindow();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowActive(window));
        // Focus starts on the check box, which does not take Return or Escape for itself.
        window->chkUpdates()->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        // The window deletes itself after every one of the three keys.
        QTRY_VERIFY(window.isNull());
        // Only Return and Enter open the site; Escape just closes.
        QCOMPARE(mCatcher.urls.size(), opened ? 1 : 0);
    }

    void checkBoxFollowsTheSetting_data() {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<bool>("ticked");
        // A missing key and a missing file leave the box unticked, as an explicit false does.
        QTest::newRow("true") << QByteArray("{\"CheckForUpdatesAtLaunch\": true}") << true;
        QTest::newRow("false") << QByteArray("{\"CheckForUpdatesAtLaunch\": false}") << false;
        QTest::newRow("key missing") << QByteArray("{\"Other\": 1}") << false;
        QTest::newRow("no file") << QByteArray() << false;
    }
    void checkBoxFollowsTheSetting() {
        QFETCH(QByteArray, settings);
        QFETCH(bool, ticked);
        // The "no file" row writes nothing, so no settings.json exists.
        if (!settings.isEmpty())
            writeSettings(settings);
        // Settings are loaded again after the file was written, since init loaded them from an
        // empty folder.
        QVSettings::Load();
        QVUpdates* window = makeWindow("1.0", false);
        QCOMPARE(window->chkUpdates()->isChecked(), ticked);
        QVERIFY(window->chkUpdates()->isEnabled());
        // Building the window never writes the setting.
        QCOMPARE(readSettings(), settings);
    }

    void everyClickWritesTheSetting() {
        QVUpdates* window = shownWindow();
        QVERIFY(window);
        // The box starts unticked, since init leaves no settings file; three clicks go true,
        // false, true, each saved at once.
        for (bool expected : {true, false, true}) {
            // The click is 8 units from the box's left edge at mid-height, on the indicator.
            QTest::mouseClick(window->chkUpdates(), Qt::LeftButton, Qt::NoModifier,
                              QPoint(8, window->chkUpdates()->height() / 2));
            QCOMPARE(window->chkUpdates()->isChecked(), expected);
            // The file is read back after each click, so every single click must have written it.
            const QJsonObject saved = QJsonDocument::fromJson(readSettings()).object();
            QCOMPARE(saved.value("CheckForUpdatesAtLaunch"), QJsonValue(expected));
        }
        QVERIFY(mReports.isEmpty());
    }

    void failedWriteIsReportedOnce() {
        QVUpdates* window = shownWindow();
        QVERIFY(window);
        // Settings are dropped with nothing loaded, so the write at the click raises.
        QVSettings::detail::resetForTests(); // nothing loaded: Set raises
        QTest::mouseClick(window->chkUpdates(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(8, window->chkUpdates()->height() / 2));
        // Exactly one error report for the failed write.
        QCOMPARE(mReports.size(), 1);
        // The box still shows the click although the setting could not be saved.
        QVERIFY(window->chkUpdates()->isChecked());
        QVERIFY(window->isVisible());
    }

    void openWebsiteOpensTheProductPageAndClosesOnlyItsWindow() {
        QDesktopServices::setUrlHandler("http", &mCatcher, "open");
        // A second window must outlast the first one's button.
        QPointer<QVUpdates> other = shownWindow();
        QPointer<QVUpdates> window = shownWindow();
        QVERIFY(other && window);
        QTest::mouseClick(window->btnOK(), Qt::LeftButton);
        // The product page is the server base plus "/Ombrel/", and it is opened once.
        QCOMPARE(mCatcher.urls, QList<QUrl>{QUrl(mServer->base() + "/Ombrel/")});
        QTRY_VERIFY(window.isNull());
        QVERIFY(other && other->isVisible());
    }

    // No browser opens the page: the report names it and the window stays for another try.
    void openWebsiteWithoutBrowserKeepsTheWindow() {
        QVUpdates* window = shownWindow();
        QVERIFY(window);
        // Accepts any warning Qt prints when no handler can open the address, so it does not fail
        // the test.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(".*"));
        QTest::mouseClick(window->btnOK(), Qt::LeftButton);
        QCOMPARE(mErrorReports.size(), 1);
        QCOMPARE(mErrorReports[0].heading, QString("Ombrel could not open a web page"));
        // The details name the address, so it can be opened by hand.
        QCOMPARE(mErrorReports[0].details(),
                 "No web browser could open " + mServer->base() +
                     "/Ombrel/. Open this address in a browser by hand.");
        // The window stays open for another try.
        QVERIFY(window->isVisible());
    }

    void eachWayOfClosingClosesOnlyItsWindow_data() {
        QTest::addColumn<int>("way");
        QTest::newRow("Close button") << 0;
        QTest::newRow("File > Close") << 1;
        QTest::newRow("title bar") << 2;
    }
    void eachWayOfClosingClosesOnlyItsWindow() {
        QFETCH(int, way);
        QPointer<QVUpdates> other = shownWindow();
        QPointer<QVUpdates> window = shownWindow();
        QVERIFY(other && window);
        // The window must be active, since File > Close goes to the active window.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        if (way == 0) {
            QTest::mouseClick(window->btnClose(), Qt::LeftButton);
        } else if (way == 1) {
            // The menu item is reported as handled before it is dispatched.
            QVERIFY(wouldHandleMenuItem("FileClose"));
            QVERIFY(dispatchMenuItem("FileClose"));
        } else {
            // close() returns true once the window has accepted the close.
            QVERIFY(window->close());
        }
        QTRY_VERIFY(window.isNull());
        QVERIFY(other && other->isVisible());
    }

    void editItemsActOnTheViewer() {
        QVUpdates* window = shownWindow();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowActive(window));
        HTMLViewer* viewer = window->ctlNotes();
        viewer->setFocus();
        // The Edit items act on the viewer only while it has focus.
        QTRY_COMPARE(QApplication::focusWidget(), viewer);
        const QString text = viewer->toPlainText();
        for (const char* item : {"EditClear", "EditCopy", "EditCut", "EditPaste", "EditSelectAll"})
            QVERIFY2(wouldHandleMenuItem(item), item);

        QVERIFY(dispatchMenuItem("EditSelectAll"));
        // Select all covers the whole text: the selection is as long as the plain text.
        QCOMPARE(viewer->textCursor().selectedText().size(), text.size());
        // Emptied first, so the text found after Copy can only come from Copy.
        QGuiApplication::clipboard()->clear();
        QVERIFY(dispatchMenuItem("EditCopy"));
        QCOMPARE(QGuiApplication::clipboard()->text(), text);
        // The page is read-only: Cut, Paste and Delete are handled and change nothing.
        QGuiApplication::clipboard()->setText("pasted");
        for (const char* item : {"EditCut", "EditPaste", "EditClear"}) {
            QVERIFY2(dispatchMenuItem(item), item);
            QCOMPARE(viewer->toPlainText(), text);
        }
        // Elsewhere in the window the viewer's items are not in force.
        window->chkUpdates()->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), window->chkUpdates());
        // With focus on the check box, Select All is no longer handled.
        QVERIFY(!wouldHandleMenuItem("EditSelectAll"));
    }

    void frameColour_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("contrast");
        QTest::addColumn<QColor>("text");
        QTest::addColumn<int>("transparency");
        // Tertiary label: the text colour at 26 % (light) or 25 % (dark) opacity.
        QTest::newRow("light") << false << false << QColor(Qt::black) << 216;
        QTest::newRow("light, increased contrast") << false << true << QColor(Qt::black) << 189;
        QTest::newRow("dark") << true << false << QColor(230, 230, 230) << 216;
        QTest::newRow("dark, increased contrast") << true << true << QColor(230, 230, 230) << 192;
    }
    void frameColour() {
        QFETCH(bool, dark);
        QFETCH(bool, contrast);
        QFETCH(QColor, text);
        QFETCH(int, transparency);
        // A light or dark window colour to match the row's text colour.
        const QColor background = dark ? QColor(30, 30, 30) : QColor(236, 236, 236);
        QApplication::setPalette(paletteWith(background, text));
        setGnomeHighContrast(contrast);
        // Expected colour is the text colour's RGB with the row's transparency.
        const ColorValue expected{quint8(text.red()), quint8(text.green()), quint8(text.blue()),
                                  quint8(transparency)};
        QCOMPARE(QVUpdates::frameColor(), expected);

        // The painted outline lies exactly one unit around the viewer, in that colour.
        QVUpdates* window = makeWindow("1.0", false);
        // An empty page, so nothing but the frame and the window colour is drawn near the outline.
        window->ctlNotes()->setHtml("<p></p>");
        QImage image(window->size(), QImage::Format_ARGB32);
        image.fill(background);
        // Rendered over an image filled with the window colour, so pixels just outside the frame
        // must equal it exactly.
        window->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        const QRect frame = window->frameRect();
        QCOMPARE(frame, QRect(95, 59, 546, 270));
        // Opacity from transparency, e.g. 216 gives 39 / 255, about 0.153; black over 236 then
        // blends to about 200.
        const double alpha = (255 - transparency) / 255.0;
        const auto blend = [&](int fg, int bg) { return fg * alpha + bg * (1 - alpha); };
        // Left edge x 95, right edge x 640 (95 + 546 - 1), top y 59, bottom y 328 (59 + 270 - 1),
        // and the top left corner.
        const QList<QPoint> onFrame{{95, 150}, {640, 150}, {300, 59}, {300, 328}, {95, 59}};
        for (const QPoint& p : onFrame) {
            const QColor c = image.pixelColor(p);
            // Only the red channel is compared, within 2, to allow for rounding in the blend.
            QVERIFY2(qAbs(c.red() - blend(text.red(), background.red())) <= 2,
                     qPrintable(QString("(%1,%2) red %3").arg(p.x()).arg(p.y()).arg(c.red())));
        }
        // One unit outside each edge the image still shows the window colour.
        for (const QPoint& p : QList<QPoint>{{94, 150}, {641, 150}, {300, 58}, {300, 329}})
            QCOMPARE(image.pixelColor(p), background);
    }

    // The frame follows the appearance and the contrast switch at the next paint.
    void frameColourIsReadAtEachPaint() {
        QApplication::setPalette(paletteWith(QColor(236, 236, 236), Qt::black));
        // frameColor reads the current palette and contrast switch at each call.
        const ColorValue light = QVUpdates::frameColor();
        QApplication::setPalette(paletteWith(QColor(30, 30, 30), QColor(230, 230, 230)));
        QVERIFY(!(QVUpdates::frameColor() == light));
        setGnomeHighContrast(true);
        // In the dark appearance the contrast switch changes the transparency from 216.
        QVERIFY(QVUpdates::frameColor().transparency != 216);
    }

    void twoWindowsLoadAndShowEachOnItsOwn() {
        QVUpdates* first = makeWindow();
        QVUpdates* second = makeWindow();
        // Each window fetches and shows on its own, so both must become visible.
        QTRY_VERIFY(first->isVisible() && second->isVisible());
        // Two windows, two change log requests: nothing is shared between them.
        QCOMPARE(mServer->count(kChangeLog), 2);
    }

    void windowsButtonRaisesOpenOnceWhenShown() {
        WindowsButton button;
        QSignalSpy open(&button, &WindowsButton::Open);
        // Building the button raises nothing.
        QCOMPARE(open.count(), 0);
        button.show();
        // The first show raises Open once, with the button itself as argument.
        QCOMPARE(open.count(), 1);
        QCOMPARE(open.at(0).at(0).value<WindowsButton*>(), &button);
        button.hide();
        button.show();
        // Hiding and showing again raises nothing more: Open fires only the first time.
        QCOMPARE(open.count(), 1);
    }
};

// Creates the application and runs the private slots in order, with init and cleanup around each
// test; the .moc include is needed for a Q_OBJECT class defined in a .cpp file.
QTEST_MAIN(TestUpdateWindow)
#include "test_update_window.moc"
