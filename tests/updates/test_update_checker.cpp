// The update checker against a real server on 127.0.0.1: what each answer leads to, the
// messages (real message boxes, answered by a timer), quiet checks, replaced checks, callbacks.

#include "platform/guard.h"
#include "settings/data_folder.h"
#include "settings/qvsettings.h"
#include "tests/support/http_test_server.h"
#include "tests/support/https_test_server.h"
#include "updates/qvupdates.h"
#include "updates/url_connection.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest>

#include <zlib.h>

// Registers HttpTestServer::Response::Mode with Qt's meta-type system, which QTest::addColumn and
// QFETCH need before windowWhoseChangeLogFailsIsDeleted_data can carry a Mode in a data column.
Q_DECLARE_METATYPE(HttpTestServer::Response::Mode)

namespace {

// The path under the web base that every check requests and that the update window then loads
// again. Tests count hits on it to tell the check's own request apart from the window's load.
const QByteArray kChangeLog = "/Ombrel/changelog.html";

// Wraps body in a minimal change-log page. Rows put span elements of class "label" into body, so
// the checker gets a page to search for a version instead of a bare version string.
QByteArray page(const QByteArray& body) {
    return "<html><body><h1>Ombrel change log</h1>" + body + "</body></html>";
}

// Collects every top-level QVUpdates, shown or hidden, so a test can see a window that exists but
// has not loaded its page yet. cleanup deletes whatever this returns.
QList<QVUpdates*> updateWindows() {
    QList<QVUpdates*> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* u = qobject_cast<QVUpdates*>(w))
            windows.append(u);
    return windows;
}

// Counts only the shown windows. A window is listed by updateWindows before its change log has
// loaded, so tests wait on this count to know that it actually appeared.
int visibleUpdateWindows() {
    int count = 0;
    for (QVUpdates* w : updateWindows())
        count += w->isVisible() ? 1 : 0;
    return count;
}

// Answers every message box that opens, as a user would, and keeps what it said.
class MessageAnswerer : public QObject {
public:
    // Both texts of one box. The tests expect "Check For Updates" as the text and the real
    // explanation as the informative text.
    struct Message {
        QString text;
        QString informativeText;
    };
    QList<Message> messages;

    // Polls every 20 ms instead of waiting for a signal. A modal QMessageBox blocks the code that
    // opened it inside a nested event loop, but timers still fire there. The lambda finds the box
    // as the active modal widget, records both texts and accepts it, and the check then goes on.
    MessageAnswerer() {
        mTimer.setInterval(20);
        connect(&mTimer, &QTimer::timeout, this, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                messages.append({box->text(), box->informativeText()});
                box->accept();
            }
        });
        mTimer.start();
    }

private:
    // Lives as long as the answerer. Each test declares the answerer as a local, so answering
    // stops when the test function returns.
    QTimer mTimer;
};

struct QtFailure {
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString message;
};

// What Qt itself says when it fetches url with its own defaults (redirects followed unless
// less safe, certificates checked): the oracle for the error texts.
QtFailure qtFailureFor(const QUrl& url) {
    // A fresh manager with nothing changed, so redirect policy and certificate checks are Qt's
    // defaults. The text it yields is what the checker's message must equal.
    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.get(QNetworkRequest(url));
    QSignalSpy finished(reply, &QNetworkReply::finished);
    // Waits up to 10 s. The result is ignored, so a reply still running is read as it stands.
    finished.wait(10000);
    QtFailure failure{reply->error(), reply->errorString()};
    // Deleted while the manager still exists. Only copies of its error code and text leave the
    // function.
    delete reply;
    return failure;
}

QString qtErrorFor(const QUrl& url) {
    return qtFailureFor(url).message;
}

// text repeated `repeats` times as a gzip stream, compressed slice by slice so that a bomb
// never has to exist whole.
QByteArray gzip(const QByteArray& text, int repeats = 1) {
    // Zero-initialised, so zalloc, zfree and opaque are null and zlib uses its own allocators.
    // Window bits of 15 + 16 make deflateInit2 write a gzip header and trailer instead of a zlib
    // wrapper, which matches Content-Encoding: gzip.
    z_stream stream{};
    if (deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    QByteArray out;
    // A 64 KiB output buffer reused for every round. For the bomb row, 64 slices of 1 MiB of zeros
    // pass through it, so only the compressed result is ever held and the 64 MiB never exist at
    // once.
    char buffer[1 << 16];
    for (int i = 0; i < repeats; ++i) {
        // Only the last slice finishes the stream, so all repeats form one gzip member with a
        // single trailer. With repeats = 1, the first slice is also the last.
        const int flush = i + 1 == repeats ? Z_FINISH : Z_NO_FLUSH;
        // zlib declares next_in as non-const, but deflate only reads through it. The same text is
        // fed again for each repeat.
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
        stream.avail_in = uInt(text.size());
        // A completely filled buffer means deflate may have more output pending, so it is called
        // again. A buffer left partly empty means this slice's input is used up, and on Z_FINISH
        // that the stream is complete.
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer);
            stream.avail_out = sizeof buffer;
            deflate(&stream, flush);
            out.append(buffer, qsizetype(sizeof buffer - stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return out;
}

// Loads the settings again before reading. Returns an undefined value when no LastUpdateCheck
// exists, and the tests treat a string value as "the check was recorded".
QJsonValue storedLastCheck() {
    QVSettings::Load();
    return QVSettings::Get("LastUpdateCheck", QJsonValue());
}

} // namespace

// QTEST_MAIN runs the slots in declaration order. init and cleanup wrap each test function and
// reset the settings, counters, server routes, web base and any update window, so no row sees
// another row's state.
class TestUpdateChecker : public QObject {
    Q_OBJECT

    HttpTestServer* mServer = nullptr;
    // Messages passed to the unhandled-error report. Every test except failedRecordIsReported
    // expects this list to stay empty.
    QStringList mReports;
    // Counts the calls made through countingCallback. Tests expect exactly one per completed
    // check, and none for a check that was replaced or dropped.
    int mCallbacks = 0;

    // Gives a fresh callback for one check. It captures this, so it must never run after the test
    // object is gone; quittingDropsRunningRequests expects zero calls for a dropped check.
    QVUpdates::UpdateCompleteDelegate countingCallback() {
        return [this] { ++mCallbacks; };
    }

private slots:
    void initTestCase() {
        // Test mode points QStandardPaths at test locations, so init can delete the data folder
        // without touching a real user's settings.
        QStandardPaths::setTestModeEnabled(true);
        // Without this, accepting a message box or deleting an update window, when it is the last
        // window, would end the event loop that the QTRY macros spin.
        QApplication::setQuitOnLastWindowClosed(false);
        // The version every comparison starts from. An answer of "1.0" must be reported as the
        // latest version, and "1.0.1" as a newer one.
        QCoreApplication::setApplicationVersion("1.0");
        mServer = new HttpTestServer(this);
        QVERIFY(mServer->start());
        // Points the checker at the local server. Tests that switch to another server set it back
        // themselves, and cleanup sets it again in case a failed assertion returned before that
        // line ran.
        qputenv("OMBREL_WEB_BASE", mServer->base());
        QVERIFY(trustTestCertificates());
        setUnhandledErrorReport(
            [this](const QString&, const QString& message) { mReports.append(message); });
    }
    void init() {
        mReports.clear();
        mCallbacks = 0;
        mServer->requests.clear();
        // A route that rows may use as a target. It is set again before each test because tests
        // replace routes on the shared server.
        mServer->route("/Ombrel/other.html", page("<p>Moved</p>"));
        // Deleting and recreating the data folder, then resetting and loading the settings, starts
        // each test with no LastUpdateCheck stored.
        QDir(Globals::DataFolder()).removeRecursively();
        QVERIFY(QDir().mkpath(Globals::DataFolder()));
        QVSettings::detail::resetForTests();
        QVSettings::Load();
        // Once printed when a timed-out reply was read after Qt had closed it.
        QTest::failOnWarning(QRegularExpression("device not open"));
    }
    void cleanup() {
        // Several tests shorten the request timeout. Setting zero here clears that override before
        // the next test, even when the test failed midway.
        UrlConnectionDetail::setTimeoutForTests(0);
        qputenv("OMBREL_WEB_BASE", mServer->base());
        // Deletes windows left behind, whether visible or still loading, so updateWindows starts
        // empty. It then waits until any message box still open has been answered away.
        qDeleteAll(updateWindows());
        QTRY_VERIFY(!QApplication::activeModalWidget());
    }

    void compareVersions_data() {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("latest");
        QTest::addColumn<int>("order");
        // Each row gives the result of comparing current with latest: -1 when latest is newer, 0
        // when equal, 1 when older. "1.9" against "1.10" gives -1 because the parts compare as
        // numbers, 9 below 10, not as text.
        QTest::newRow("newer patch") << "1.0"
                                     << "1.0.1" << -1;
        QTest::newRow("parts are numbers, not text") << "1.9"
                                                     << "1.10" << -1;
        QTest::newRow("missing part is 0") << "1.0"
                                           << "1.0.0" << 0;
        QTest::newRow("equal") << "1.0"
                               << "1.0" << 0;
        QTest::newRow("fewer parts, newer") << "1.99"
                                            << "2" << -1;
        QTest::newRow("2 beats 1.99") << "2"
                                      << "1.99" << 1;
        QTest::newRow("older") << "1.0"
                               << "0.9.9" << 1;
        QTest::newRow("first difference decides") << "1.2.0"
                                                  << "1.1.9" << 1;
        QTest::newRow("leading zeros") << "1.0"
                                       << "1.00" << 0;
        QTest::newRow("not a number counts 0") << "1.0"
                                               << "1.x" << 0;
        // Empty text counts as lower than "1.0", so the result is 1. The huge-part rows expect a
        // very large part to stay larger than 0 instead of wrapping around or failing.
        QTest::newRow("empty text") << "1.0"
                                    << "" << 1;
        QTest::newRow("huge part") << "1.0"
                                   << "99999999999999999999999" << -1;
        QTest::newRow("part beyond a double") << "1.0"
                                              << "1e309" << -1;
        QTest::newRow("400-digit part") << "1.0" << QString(400, QLatin1Char('9')) << -1;
    }
    void compareVersions() {
        QFETCH(QString, current);
        QFETCH(QString, latest);
        QFETCH(int, order);
        QCOMPARE(QVUpdates::CompareVersions(current, latest), order);
        // Swapping the arguments must flip the sign, and 0 must stay 0, so every row also checks
        // the reverse order.
        QCOMPARE(QVUpdates::CompareVersions(latest, current), -order);
    }

    void versionPartValue_data() {
        QTest::addColumn<QString>("part");
        QTest::addColumn<qint64>("value");
        // These rows fix how one part becomes a number. Blanks around it and one sign are allowed.
        // Reading stops at the first character that cannot continue a number. Letters alone give
        // 0. Results are clamped to the qint64 range instead of overflowing.
        QTest::newRow("digits") << "10" << qint64(10);
        QTest::newRow("blanks around") << " 3\t" << qint64(3);
        QTest::newRow("plus sign") << "+4" << qint64(4);
        QTest::newRow("minus") << "-2" << qint64(-2);
        QTest::newRow("decimal comma stops") << "1,5" << qint64(1);
        QTest::newRow("trailing letters") << "3rc1" << qint64(3);
        QTest::newRow("letters only") << "beta" << qint64(0);
        QTest::newRow("empty") << "" << qint64(0);
        QTest::newRow("exponent") << "9e3" << qint64(9000);
        QTest::newRow("too large") << "1e30" << std::numeric_limits<qint64>::max();
        QTest::newRow("too small") << "-1e30" << std::numeric_limits<qint64>::min();
        QTest::newRow("not a number") << "nan" << qint64(0);
        QTest::newRow("infinity is letters") << "inf" << qint64(0);
        const qint64 largest = std::numeric_limits<qint64>::max();
        const qint64 smallest = std::numeric_limits<qint64>::min();
        QTest::newRow("largest") << "9223372036854775807" << largest;
        QTest::newRow("one past the largest") << "9223372036854775808" << largest;
        QTest::newRow("smallest") << "-9223372036854775808" << smallest;
        QTest::newRow("one past the smallest") << "-9223372036854775809" << smallest;
        QTest::newRow("beyond a double") << "1e309" << largest;
        QTest::newRow("beyond a double, negative") << "-1e309" << smallest;
        QTest::newRow("400 digits") << QString(400, QLatin1Char('9')) << largest;
        QTest::newRow("400 digits, negative") << "-" + QString(400, QLatin1Char('1')) << smallest;
        QTest::newRow("400 zeros, then 7") << QString(400, QLatin1Char('0')) + "7" << qint64(7);
        // 9007199254740993 is above 2^53, where a double can no longer hold every integer. The row
        // expects the exact value back, so this input must not be rounded through a double.
        QTest::newRow("digits beyond a double's precision")
            << "9007199254740993" << qint64(9007199254740993);
        QTest::newRow("huge exponent") << "1e99999999999999999999" << largest;
        QTest::newRow("tiny value") << "1e-400" << qint64(0);
        // "12345e-2" is 123.45, which is cut toward zero to 123. In the same way, "0.0625e4" is
        // exactly 625.
        QTest::newRow("exponent drops digits") << "12345e-2" << qint64(123);
        QTest::newRow("fraction") << "2.75" << qint64(2);
        QTest::newRow("fraction and exponent") << "0.0625e4" << qint64(625);
        QTest::newRow("400-digit fraction") << "1." + QString(400, QLatin1Char('9')) << qint64(1);
        QTest::newRow("tiny fraction, large exponent")
            << "0." + QString(400, QLatin1Char('0')) + "3e401" << qint64(3);
        QTest::newRow("exponent without digits") << "7e" << qint64(7);
        QTest::newRow("exponent sign without digits") << "7e+x" << qint64(7);
        QTest::newRow("capital exponent") << "2E2" << qint64(200);
        QTest::newRow("sign alone") << "-" << qint64(0);
        // The second sign ends the number before any digit is read, so the value is 0, as for
        // "beta".
        QTest::newRow("two signs") << "+-3" << qint64(0);
        QTest::newRow("Arabic-Indic digits are not digits")
            << QString::fromUtf8("\u0663") << qint64(0);
    }
    void versionPartValue() {
        QFETCH(QString, part);
        QFETCH(qint64, value);
        QCOMPARE(QVUpdates::VersionPartValue(part), value);
    }

    // Each row gives the input text, whether a version was found, and the text afterwards. On
    // success the text is replaced by the version; on failure it stays unchanged. The rows expect
    // "V2.0" to yield ".0", and "1.2 beta" or a label split across lines to find nothing.
    void parseKJHTML_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("result");
        QTest::newRow("label") << "<p><span class=\"label\">1.0.1</span></p>" << true << "1.0.1";
        QTest::newRow("first of two labels")
            << "<span class=\"label\">1.0.2</span><span class=\"label\">9.9</span>" << true
            << "1.0.2";
        QTest::newRow("text before the number")
            << "<span class=\"label\">Version 1.0.1</span>" << true << "1.0.1";
        QTest::newRow("letter before the digits")
            << "<span class=\"label\">V2.0</span>" << true << ".0";
        QTest::newRow("words after the number") << "<span class=\"label\">1.2 beta</span>" << false
                                                << "<span class=\"label\">1.2 beta</span>";
        QTest::newRow("other class")
            << "<span class=\"badge\">1.2</span>" << false << "<span class=\"badge\">1.2</span>";
        QTest::newRow("label on another line than its number")
            << "<span class=\"label\">\n1.2</span>" << false
            << "<span class=\"label\">\n1.2</span>";
        QTest::newRow("no label") << "nothing here" << false << "nothing here";
    }
    void parseKJHTML() {
        QFETCH(QString, text);
        QFETCH(bool, found);
        QFETCH(QString, result);
        QCOMPARE(QVUpdates::ParseKJHTML(text), found);
        // Checks the in-place rewrite of text as well as the returned flag.
        QCOMPARE(text, result);
    }

    // Every answer, end to end: the window, the message, the record of the check.
    void answers_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("window");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("recorded");
        const QString latest = "This software is the latest version.";
        const QString unexpected = "Response from server was not the expected data.";
        // The length rows: "1.0.1\n" (6 characters) and "1.0.1" padded to 12 are taken as a bare
        // version. Padded to 13, the answer is read as a page, and with no label it is unexpected
        // data and is not recorded.
        QTest::newRow("bare newer version, 6 characters")
            << QByteArray("1.0.1\n") << 200 << true << QString() << true;
        QTest::newRow("12 characters are a version")
            << QByteArray("1.0.1       ") << 200 << true << QString() << true;
        QTest::newRow("13 characters are a page")
            << QByteArray("1.0.1        ") << 200 << false << unexpected << false;
        // An equal version, even with an extra ".0" part, gives the latest-version message and is
        // still recorded.
        QTest::newRow("same version") << QByteArray("1.0") << 200 << false << latest << true;
        QTest::newRow("same version, one more part")
            << QByteArray("1.0.0") << 200 << false << latest << true;
        QTest::newRow("older version") << QByteArray("0.9.9") << 200 << false << latest << true;
        QTest::newRow("newer as number, not text")
            << QByteArray("1.10") << 200 << true << QString() << true;
        QTest::newRow("page, first label counts")
            << page("<span class=\"label\">1.0.2</span><span class=\"label\">0.1</span>") << 200
            << true << QString() << true;
        QTest::newRow("page, first label older")
            << page("<span class=\"label\">0.9</span><span class=\"label\">2.0</span>") << 200
            << false << latest << true;
        QTest::newRow("label Version 1.0.1") << page("<span class=\"label\">Version 1.0.1</span>")
                                             << 200 << true << QString() << true;
        QTest::newRow("label 1.2 beta")
            << page("<span class=\"label\">1.2 beta</span>") << 200 << false << unexpected << false;
        // The ".0" found here compares as older than "1.0", so the answer counts as the latest
        // version.
        QTest::newRow("label V2.0 gives .0")
            << page("<span class=\"label\">V2.0</span>") << 200 << false << latest << true;
        QTest::newRow("404 page without label")
            << page("<h1>Not Found</h1>") << 404 << false << unexpected << false;
        QTest::newRow("400 page without label")
            << page("<h1>Bad Request</h1>") << 400 << false << unexpected << false;
        QTest::newRow("418 page without label")
            << page("<h1>Teapot</h1>") << 418 << false << unexpected << false;
        // The check ignores the status of a page that carries a label, so the window is made. Its
        // own load then fails on the 500, and as answers() expects, the window is deleted without
        // ever showing.
        QTest::newRow("status of a page is never looked at")
            << page("<span class=\"label\">3.0</span>") << 500 << true << QString() << true;
    }
    void answers() {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(bool, window);
        QFETCH(QString, message);
        QFETCH(bool, recorded);
        mServer->route(kChangeLog, body, status);
        MessageAnswerer answerer;
        // The record holds whole seconds ("yyyy-MM-dd HH:mm:ss"). A check started at 12:00:00.900
        // is stored as 12:00:00, which lies before that start time. Starting the allowed range one
        // second early keeps such a value inside it.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        // The window as the check completes, before its own load can end.
        QPointer<QVUpdates> update;
        // -1 means the callback has not run yet. The count must be taken inside the callback,
        // because the window's later load may delete the window right after it.
        qsizetype windowsAtCompletion = -1;
        // Not quiet (false), so every outcome other than a newer version arrives as a message box
        // for the answerer.
        QVUpdates::CheckForUpdates(false, [&] {
            ++mCallbacks;
            windowsAtCompletion = updateWindows().size();
            if (windowsAtCompletion == 1)
                update = updateWindows().first();
        });
        QTRY_COMPARE(mCallbacks, 1);
        QCOMPARE(windowsAtCompletion, window ? 1 : 0);
        // The window loads the change log again (the same address) and shows itself once it has
        // loaded; when the page comes with an error status, it never shows and is deleted.
        const bool shows = window && status >= 200 && status <= 299;
        if (window) {
            // Two hits: the check's request, then the window's own load of the same address.
            QTRY_COMPARE(mServer->count(kChangeLog), 2);
            if (shows) {
                // WA_DeleteOnClose means that closing the shown window also frees it.
                QVERIFY(update->testAttribute(Qt::WA_DeleteOnClose));
                QCOMPARE(update->lblExplanation()->text(),
                         QString("You have version 1.0. Would you like to open the website to "
                                 "download the update?"));
                QTRY_VERIFY(update->isVisible());
            } else {
                QTRY_VERIFY(update.isNull());
            }
        }
        // Gives a late second window or message a chance to appear before anything is counted.
        QTest::qWait(50);
        QCOMPARE(updateWindows().size(), shows ? 1 : 0);
        if (message.isEmpty()) {
            QVERIFY(answerer.messages.isEmpty());
        } else {
            QCOMPARE(answerer.messages.size(), 1);
            QCOMPARE(answerer.messages[0].text, QString("Check For Updates"));
            QCOMPARE(answerer.messages[0].informativeText, message);
        }
        const QJsonValue last = storedLastCheck();
        QCOMPARE(last.isString(), recorded);
        if (recorded) {
            const QDateTime at = QDateTime::fromString(last.toString(), "yyyy-MM-dd HH:mm:ss");
            QVERIFY2(at.isValid(), qPrintable(last.toString()));
            QVERIFY(at >= before && at <= QDateTime::currentDateTime());
        }
        QCOMPARE(mCallbacks, 1);
        QVERIFY(mReports.isEmpty());
    }

    // Answers that name no version: a short answer is one only when it is a success holding a
    // digit, and a body Qt cannot decode is an error in Qt's own words, like a redirect without
    // an address. None is recorded.
    void unusableAnswersAreAnnounced_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("headers");
        QTest::addColumn<bool>("qtFails"); // Qt's own error, in its words
        const QByteArray gzipped = "Content-Encoding: gzip\r\n";
        QTest::newRow("503 busy") << QByteArray("busy") << 503 << QByteArray() << false;
        QTest::newRow("404 Not Found") << QByteArray("Not Found") << 404 << QByteArray() << false;
        QTest::newRow("empty 200") << QByteArray() << 200 << QByteArray() << false;
        QTest::newRow("empty 502") << QByteArray() << 502 << QByteArray() << false;
        QTest::newRow("newer version with 503")
            << QByteArray("1.0.1") << 503 << QByteArray() << false;
        QTest::newRow("newer version with 302, no Location")
            << QByteArray("1.0.1") << 302 << QByteArray() << true;
        QTest::newRow("no digit") << QByteArray("v.x") << 200 << QByteArray() << false;
        // Flips the bytes between the 10-byte gzip header and the 8-byte trailer holding the CRC
        // and the length. The header still announces gzip, but the data cannot be decoded.
        QByteArray corrupt = gzip("1.0.1");
        for (qsizetype i = 10; i < corrupt.size() - 8; ++i)
            corrupt[i] = char(corrupt[i] ^ 0x5a);
        QTest::newRow("corrupt gzip") << corrupt << 200 << gzipped << true;
        // Plain text sent with a gzip header cannot be decoded, so the row expects Qt's own error
        // text.
        QTest::newRow("gzip declared on plain text")
            << QByteArray("1.0.1") << 200 << gzipped << true;
        // 64 MiB of zeros compress to a small body. The row expects Qt's error in place of any
        // version.
        QTest::newRow("gzip bomb, 64 MiB of zeros")
            << gzip(QByteArray(1 << 20, '\0'), 64) << 200 << gzipped << true;
    }
    void unusableAnswersAreAnnounced() {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QByteArray, headers);
        QFETCH(bool, qtFails);
        HttpTestServer::Response answer;
        answer.status = status;
        answer.body = body;
        answer.headers = headers;
        mServer->route(kChangeLog, answer);
        // The default expectation. It is replaced by Qt's own text for rows where Qt itself fails
        // the fetch.
        QString expected = QVUpdates::kUnexpectedData;
        if (qtFails) {
            // The oracle fetch hits the same route once before the check. This test never counts
            // requests, so the extra hit does not change the outcome.
            const QtFailure failure = qtFailureFor(QUrl(mServer->base() + kChangeLog));
            QVERIFY(failure.error != QNetworkReply::NoError);
            expected = failure.message;
        }
        MessageAnswerer answerer;
        QVUpdates::CheckForUpdates(false, countingCallback());
        QTRY_COMPARE(mCallbacks, 1);
        QCOMPARE(answerer.messages.size(), 1);
        QCOMPARE(answerer.messages[0].text, QString("Check For Updates"));
        QCOMPARE(answerer.messages[0].informativeText, expected);
        // None of these answers may be recorded as a completed check.
        QVERIFY(!storedLastCheck().isString());
        QTest::qWait(200);
        QVERIFY(updateWindows().isEmpty());
        QVERIFY(mReports.isEmpty());
    }

    // However the server drags its answer out, the check ends after the timeout (2 s here, 60 s
    // in the app) with the same message.
    void wholeRequestEndsAtTheTimeout_data() {
        QTest::addColumn<QByteArray>("kind");
        QTest::newRow("no answer") << QByteArray("silent");
        // At a byte every 100 ms, the trickle rows take far longer than the timeout. The server's
        // abandoned counter, awaited for this kind, shows that the client dropped the connection
        // instead of leaving the reply running.
        QTest::newRow("body trickled, a byte every 100 ms") << QByteArray("trickle");
        QTest::newRow("redirects, each 400 ms late") << QByteArray("redirects");
    }
    void wholeRequestEndsAtTheTimeout() {
        QFETCH(QByteArray, kind);
        // Two seconds, which is the number the expected message names.
        UrlConnectionDetail::setTimeoutForTests(2);
        HttpTestServer::Response answer;
        if (kind == "silent") {
            answer.mode = HttpTestServer::Response::Mode::Silent;
        } else if (kind == "trickle") {
            answer.mode = HttpTestServer::Response::Mode::Trickle;
            // More than 1000 bytes at one byte per 100 ms would take over 100 s, so only the
            // timeout can end the check. The 9.0 label shows that the reply is never read as a
            // version.
            answer.body = page("<span class=\"label\">9.0</span>" + QByteArray(1000, 'x'));
        } else {
            // Each hop is quick enough on its own; together they take 6 s.
            mServer->route(mServer->routeSlowRedirects(kChangeLog, 15, 400), "1.0.1");
        }
        // The redirects row must not route kChangeLog here. The load below starts at that path, so
        // it stays the start of the redirect chain that routeSlowRedirects set up.
        if (kind != "redirects")
            mServer->route(kChangeLog, answer);
        MessageAnswerer answerer;
        QVUpdates::CheckForUpdates(false, countingCallback());
        QTRY_COMPARE_WITH_TIMEOUT(mCallbacks, 1, 8000);
        QCOMPARE(answerer.messages.size(), 1);
        QCOMPARE(answerer.messages[0].informativeText,
                 QString("The server did not answer within 2 seconds."));
        if (kind == "trickle")
            QTRY_COMPARE(mServer->abandoned, 1);
        QVERIFY(!storedLastCheck().isString());
        QVERIFY(updateWindows().isEmpty());
        QVERIFY(mReports.isEmpty());
    }

    // A newer version was found, but the window's own load of the change log fails: the
    // window, which never shows, is deleted, and nothing is said.
    void windowWhoseChangeLogFailsIsDeleted_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<HttpTestServer::Response::Mode>("mode");
        using Mode = HttpTestServer::Response::Mode;
        QTest::newRow("404 page") << 404 << Mode::Answer;
        QTest::newRow("503 busy") << 503 << Mode::Answer;
        QTest::newRow("cut off mid-answer") << 200 << Mode::CloseMidBody;
        QTest::newRow("no answer within the timeout") << 200 << Mode::Silent;
    }
    void windowWhoseChangeLogFailsIsDeleted() {
        QFETCH(int, status);
        QFETCH(HttpTestServer::Response::Mode, mode);
        UrlConnectionDetail::setTimeoutForTests(2);
        mServer->route(kChangeLog, "1.0.1");
        MessageAnswerer answerer;
        QVUpdates::CheckForUpdates(false, countingCallback());
        // Waits until the check's request has been served before swapping the route, so only the
        // window's second load meets the failing answer.
        QTRY_COMPARE(mServer->count(kChangeLog), 1);
        HttpTestServer::Response failing;
        failing.status = status;
        failing.mode = mode;
        failing.body = page("<h1>Not now</h1>" + QByteArray(2000, 'x'));
        mServer->route(kChangeLog, failing);
        QTRY_COMPARE(mCallbacks, 1);
        QTRY_COMPARE(mServer->count(kChangeLog), 2);
        QTRY_VERIFY_WITH_TIMEOUT(updateWindows().isEmpty(), 8000);
        QVERIFY(answerer.messages.isEmpty());
        // The check itself succeeded, so its record is stored even though the window's load fails.
        QVERIFY(storedLastCheck().isString());
        QVERIFY(mReports.isEmpty());
    }

    // The update window comes about 150 ms after the answer, not at once.
    void updateWindowComesAfterADelay() {
        mServer->route(kChangeLog, "1.0.1\n");
        // A quiet check: a newer version still opens the window; only messages are suppressed.
        QVUpdates::CheckForUpdates(true, countingCallback());
        QTRY_COMPARE(mServer->count(kChangeLog), 1);
        // 60 ms after the answer is well within the delay of about 150 ms. Neither the window nor
        // the callback exists yet, and the callback arrives together with the window.
        QTest::qWait(60);
        QVERIFY(updateWindows().isEmpty());
        QCOMPARE(mCallbacks, 0);
        QTRY_COMPARE(updateWindows().size(), 1);
        QCOMPARE(mCallbacks, 1);
        QTRY_COMPARE(visibleUpdateWindows(), 1);
    }

    void redirectsAreFollowed() {
        HttpTestServer::Response moved;
        // A 301 with a Location on the same server. The checker must follow it to find "1.0.1" and
        // open a window.
        moved.status = 301;
        moved.location = mServer->base() + "/Ombrel/new-changelog.html";
        moved.body = page("<p>Moved</p>");
        mServer->route(kChangeLog, moved);
        mServer->route("/Ombrel/new-changelog.html", "1.0.1");
        QVUpdates::CheckForUpdates(true, countingCallback());
        QTRY_COMPARE(mCallbacks, 1);
        QCOMPARE(updateWindows().size(), 1);
    }

    // Over https a redirect is followed to https only: one to plain http ends the check in Qt's
    // error before the http server is asked anything.
    void httpsRedirectIsNeverFollowedToHttp_data() {
        QTest::addColumn<bool>("toHttps");
        QTest::newRow("https to https, followed") << true;
        QTest::newRow("https to http, refused") << false;
    }
    void httpsRedirectIsNeverFollowedToHttp() {
        QFETCH(bool, toHttps);
        HttpsTestServer secure;
        QVERIFY(secure.start());
        // Where the redirect points: the https server itself, or the plain http server for the
        // refused row.
        HttpTestServer* target = toHttps ? &secure : mServer;
        const QByteArray moved = "/Ombrel/new-changelog.html";
        target->route(moved, "1.0.1");
        HttpTestServer::Response redirect;
        redirect.status = 301;
        redirect.location = target->base() + moved;
        redirect.body = page("<p>Moved</p>");
        secure.route(kChangeLog, redirect);
        const QUrl changeLog(secure.base() + kChangeLog);
        QtFailure refusal;
        // First asks Qt directly. This confirms the refusal code and that the http server was
        // never reached. It then clears secure.requests, so the count below holds only the
        // checker's own request.
        if (!toHttps) {
            refusal = qtFailureFor(changeLog);
            QCOMPARE(refusal.error, QNetworkReply::InsecureRedirectError);
            QCOMPARE(mServer->count(moved), 0);
            secure.requests.clear();
        }
        // Sends the checker to the https server. Both branches set the base back before further
        // checks.
        qputenv("OMBREL_WEB_BASE", secure.base());
        MessageAnswerer answerer;
        QVUpdates::CheckForUpdates(false, countingCallback());
        QTRY_COMPARE(mCallbacks, 1);
        if (toHttps) {
            QCOMPARE(updateWindows().size(), 1);
            QTRY_COMPARE(visibleUpdateWindows(), 1);
            qputenv("OMBREL_WEB_BASE", mServer->base());
            // The check's request, then the window's own load of the change log: both redirected.
            QCOMPARE(secure.count(kChangeLog), 2);
            QCOMPARE(target->count(moved), 2);
            QVERIFY(answerer.messages.isEmpty());
            QVERIFY(storedLastCheck().isString());
        } else {
            qputenv("OMBREL_WEB_BASE", mServer->base());
            // Only the check's request: a refused redirect produces no window and therefore no
            // second load.
            QCOMPARE(secure.count(kChangeLog), 1);
            QTest::qWait(200);
            QVERIFY(updateWindows().isEmpty());
            QCOMPARE(answerer.messages.size(), 1);
            QCOMPARE(answerer.messages[0].text, QString("Check For Updates"));
            QCOMPARE(answerer.messages[0].informativeText, refusal.message);
            QVERIFY(!storedLastCheck().isString());
            QCOMPARE(mServer->count(moved), 0);
        }
        QVERIFY(mReports.isEmpty());
    }

    // Qt's certificate checks stay on: a certificate it does not trust, or one made out for
    // another host, ends the check in Qt's handshake error and no request is ever sent.
    void certificatesAreChecked_data() { addCertificateRows(); }
    void certificatesAreChecked() {
        QFETCH(TestCertificate, certificate);
        QFETCH(bool, accepted);
        // addCertificateRows supplies the certificate and accepted columns. The server presents
        // the row's certificate.
        HttpsTestServer secure(certificate);
        QVERIFY(secure.start());
        secure.route(kChangeLog, "1.0");
        qputenv("OMBREL_WEB_BASE", secure.base());
        MessageAnswerer answerer;
        QVUpdates::CheckForUpdates(false, countingCallback());
        QTRY_COMPARE(mCallbacks, 1);
        qputenv("OMBREL_WEB_BASE", mServer->base());
        QCOMPARE(answerer.messages.size(), 1);
        QCOMPARE(answerer.messages[0].text, QString("Check For Updates"));
        if (accepted) {
            // Exactly one request, the check's. "1.0" equals the current version, so no window
            // follows.
            QCOMPARE(secure.requests, QList<QByteArray>{kChangeLog});
            QCOMPARE(answerer.messages[0].informativeText,
                     QString("This software is the latest version."));
            QVERIFY(storedLastCheck().isString());
        } else {
            // A failed handshake means no HTTP request ever reached the server.
            QVERIFY(secure.requests.isEmpty());
            const QtFailure refusal = qtFailureFor(QUrl(secure.base() + kChangeLog));
            QCOMPARE(refusal.error, QNetworkReply::SslHandshakeFailedError);
            QCOMPARE(answerer.messages[0].informativeText, refusal.message);
            QVERIFY(!storedLastCheck().isString());
        }
        QVERIFY(updateWindows().isEmpty());
        QVERIFY(mReports.isEmpty());
    }

    void connectionErrorsAreAnnouncedInQtsWords_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("connection refused") << 0;
        QTest::newRow("server hangs up mid-answer") << 1;
    }
    void connectionErrorsAreAnnouncedInQtsWords() {
        QFETCH(int, kind);
        HttpTestServer other;
        QVERIFY(other.start());
        if (kind == 0) {
            // Stopping the server frees its port, so a connection to the remembered address is
            // refused.
            other.stop(); // nobody listens on that port any more
        } else {
            HttpTestServer::Response cut;
            // A 4000-byte page that the server cuts off partway through the body.
            cut.body = page(QByteArray(4000, 'x'));
            cut.mode = HttpTestServer::Response::Mode::CloseMidBody;
            other.route(kChangeLog, cut);
        }
        qputenv("OMBREL_WEB_BASE", other.base());
        // Asks Qt before the check, while the server is in the same state the check will find.
        const QString expected = qtErrorFor(QUrl(other.base() + kChangeLog));
        MessageAnswerer answerer;
        QVUpdates::CheckForUpdates(false, countingCallback());
        QTRY_COMPARE(mCallbacks, 1);
        qputenv("OMBREL_WEB_BASE", mServer->base());
        QVERIFY(!expected.isEmpty());
        QCOMPARE(answerer.messages.size(), 1);
        QCOMPARE(answerer.messages[0].text, QString("Check For Updates"));
        QCOMPARE(answerer.messages[0].informativeText, expected);
        QVERIFY(!storedLastCheck().isString());
        QVERIFY(updateWindows().isEmpty());
    }

    void quietCheckShowsNoMessage_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("window");
        QTest::newRow("newer") << QByteArray("1.0.1") << false << true;
        QTest::newRow("latest") << QByteArray("1.0") << false << false;
        QTest::newRow("unexpected page") << page("<p>nothing</p>") << false << false;
        QTest::newRow("connection error") << QByteArray() << true << false;
    }
    void quietCheckShowsNoMessage() {
        QFETCH(QByteArray, body);
        QFETCH(bool, refused);
        QFETCH(bool, window);
        // A server started and then stopped gives an address where nothing listens. Only the
        // connection-error row uses it.
        HttpTestServer closed;
        QVERIFY(closed.start());
        closed.stop();
        if (refused)
            qputenv("OMBREL_WEB_BASE", closed.base());
        mServer->route(kChangeLog, body);
        MessageAnswerer answerer;
        // Quiet, so no row may show a message box, whatever the outcome. Only the newer-version
        // row opens a window.
        QVUpdates::CheckForUpdates(true, countingCallback());
        QTRY_COMPARE(mCallbacks, 1);
        qputenv("OMBREL_WEB_BASE", mServer->base());
        // Gives a late message or window time to appear before the checks below.
        QTest::qWait(100);
        QVERIFY(answerer.messages.isEmpty());
        QCOMPARE(updateWindows().size(), window ? 1 : 0);
        if (window)
            QTRY_COMPARE(visibleUpdateWindows(), 1);
        QCOMPARE(mCallbacks, 1);
    }

    // The second check replaces the first: only its flag, its callback and its outcome count.
    void secondCheckReplacesTheFirst() {
        mServer->route(kChangeLog, "1.0");
        MessageAnswerer answerer;
        int firstCallbacks = 0;
        // The first check is not quiet and would report "latest" in a box. The second, quiet check
        // starts at once and replaces it.
        QVUpdates::CheckForUpdates(false, [&firstCallbacks] { ++firstCallbacks; });
        QVUpdates::CheckForUpdates(true, countingCallback());
        QTRY_COMPARE(mCallbacks, 1);
        // Waits long enough for a late first callback or message to surface.
        QTest::qWait(300);
        QCOMPARE(mCallbacks, 1);
        QCOMPARE(firstCallbacks, 0);
        QVERIFY(answerer.messages.isEmpty());
    }

    // A check replaced while its newer-version window is pending opens no window.
    void replacedCheckOpensNoWindow() {
        mServer->route(kChangeLog, "1.0.1");
        QVUpdates::CheckForUpdates(true, countingCallback());
        QTRY_COMPARE(mServer->count(kChangeLog), 1);
        QTest::qWait(60); // the answer is in, its window pending
        // The replacing check gets "1.0", so it has no reason to open a window of its own.
        mServer->route(kChangeLog, "1.0");
        int secondCallbacks = 0;
        // Counted apart from mCallbacks, so the two checks' callbacks can be told apart.
        QVUpdates::CheckForUpdates(true, [&secondCallbacks] { ++secondCallbacks; });
        QTRY_COMPARE(secondCallbacks, 1);
        QTest::qWait(250);
        QVERIFY(updateWindows().isEmpty());
        // The replaced check's callback never runs, and its pending window never appears.
        QCOMPARE(mCallbacks, 0);
    }

    // The callback runs once the check is done: a check it starts runs on its own.
    void callbackMayStartANewCheck() {
        mServer->route(kChangeLog, "1.0");
        MessageAnswerer answerer;
        int calls = 0;
        // On its first call, the callback starts a second, non-quiet check with no callback. That
        // check runs on its own: its "latest" message appears, calls stays at 1, and the server
        // sees two requests in all.
        QVUpdates::CheckForUpdates(true, [&calls] {
            if (++calls == 1)
                QVUpdates::CheckForUpdates(false);
        });
        QTRY_COMPARE(answerer.messages.size(), 1);
        QCOMPARE(answerer.messages[0].informativeText,
                 QString("This software is the latest version."));
        QCOMPARE(mServer->count(kChangeLog), 2);
        QCOMPARE(calls, 1);
    }

    // The body read stops at 4 MiB: a label further on is never seen, one before it is.
    void hugeAnswerIsCut_data() {
        QTest::addColumn<bool>("labelFirst");
        QTest::addColumn<bool>("window");
        QTest::newRow("label after 4 MiB") << false << false;
        QTest::newRow("label at the start") << true << true;
    }
    void hugeAnswerIsCut() {
        QFETCH(bool, labelFirst);
        QFETCH(bool, window);
        const QByteArray label = "<span class=\"label\">9.0</span>\n";
        QByteArray body = labelFirst ? label : QByteArray();
        // 20 MiB of filler, far beyond the 4 MiB that are read.
        body += QByteArray(20 * 1024 * 1024, 'x');
        if (!labelFirst)
            body += label;
        mServer->route(kChangeLog, body);
        MessageAnswerer answerer;
        QVUpdates::CheckForUpdates(false, countingCallback());
        // Twenty seconds, to allow serving and reading the large body.
        QTRY_COMPARE_WITH_TIMEOUT(mCallbacks, 1, 20000);
        QCOMPARE(updateWindows().size(), window ? 1 : 0);
        if (!window) {
            QCOMPARE(answerer.messages.size(), 1);
            QCOMPARE(answerer.messages[0].informativeText, QVUpdates::kUnexpectedData);
        }
    }

    // The record of the check cannot be written: the report says so once, and the check
    // ends there without a message, a window or its callback.
    void failedRecordIsReported() {
        mServer->route(kChangeLog, "1.0");
        QVSettings::detail::resetForTests(); // nothing loaded
        MessageAnswerer answerer;
        QVUpdates::CheckForUpdates(false, countingCallback());
        // Waits for the single report, then waits again to confirm that no second report, message
        // or callback follows.
        QTRY_COMPARE(mReports.size(), 1);
        QTest::qWait(200);
        QCOMPARE(mReports.size(), 1);
        QVERIFY(answerer.messages.isEmpty());
        QCOMPARE(mCallbacks, 0);
        // The next check works again.
        QVSettings::Load();
        // After Load, the next check completes normally, with its message and its callback.
        QVUpdates::CheckForUpdates(false, countingCallback());
        QTRY_COMPARE(mCallbacks, 1);
        QCOMPARE(answerer.messages.size(), 1);
    }

    // Quitting while a check runs and while a window loads its change log drops both requests
    // before the application object goes: nothing of Qt Network is left behind. This runs last,
    // as it ends the application's event loop.
    void quittingDropsRunningRequests() {
        HttpTestServer::Response silent;
        silent.mode = HttpTestServer::Response::Mode::Silent;
        // The first quiet check finds "1.0.1", so a window is made and starts its own load.
        mServer->route(kChangeLog, "1.0.1");
        QVUpdates::CheckForUpdates(true);
        QTRY_COMPARE(mServer->count(kChangeLog), 1);
        // From now on the route never answers, so both the window's load and the next check stay
        // open.
        mServer->route(kChangeLog, silent);
        QTRY_COMPARE(mServer->count(kChangeLog), 2); // the window's own load
        // A second check replaces the first and waits on the silent route as well.
        QVUpdates::CheckForUpdates(true, countingCallback());
        QTRY_COMPARE(mServer->count(kChangeLog), 3);
        // Two replies are open as children of the application: the window's load and the second
        // check's request. The first check's reply has already finished.
        QCOMPARE(qApp->findChildren<QNetworkReply*>().size(), 2);
        // Queued so that quit runs only once exec below has started the event loop. exec then
        // returns 0.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QCOMPARE(QApplication::exec(), 0);
        // Once the loop has ended, no reply is left as a child of the application.
        QVERIFY(qApp->findChildren<QNetworkReply*>().isEmpty());
        // The dropped check's callback never runs.
        QCOMPARE(mCallbacks, 0);
    }
};

// Creates the QApplication and runs the slots in declaration order, which
// quittingDropsRunningRequests relies on to run last.
QTEST_MAIN(TestUpdateChecker)
#include "test_update_checker.moc"
