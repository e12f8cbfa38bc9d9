// The change-log viewer's loads against a real server on 127.0.0.1: which end in a page, which
// fail, and that a slow server cannot keep a load running past the timeout.

#include "tests/support/http_test_server.h"
#include "updates/html_viewer.h"
#include "updates/url_connection.h"

#include <QtTest>

namespace {

const QByteArray kPage = "<html><body><h1>Ombrel change log</h1><p>1.0.1</p></body></html>";

} // namespace

class TestHtmlViewerLoad : public QObject {
    Q_OBJECT

    HttpTestServer mServer;

private slots:
    void initTestCase() {
        QVERIFY(mServer.start());
        UrlConnectionDetail::setTimeoutForTests(3);
    }
    void init() {
        mServer.requests.clear();
        mServer.abandoned = 0;
        // Once printed when a timed-out reply was read after Qt had closed it.
        QTest::failOnWarning(QRegularExpression("device not open"));
    }
    void cleanupTestCase() { UrlConnectionDetail::setTimeoutForTests(0); }

    // 3 s here, 60 s in the app: a page that arrives within it is shown; however the server
    // drags its answer out, the load ends at the timeout, and nothing is shown.
    void loadEndsAtTheTimeout_data() {
        QTest::addColumn<QByteArray>("kind");
        QTest::addColumn<bool>("loads");
        QTest::newRow("page trickled within the timeout") << QByteArray("quick trickle") << true;
        QTest::newRow("page trickled past the timeout, a byte every 100 ms")
            << QByteArray("trickle") << false;
        QTest::newRow("no answer") << QByteArray("silent") << false;
        QTest::newRow("redirects, each 400 ms late") << QByteArray("redirects") << false;
        QTest::newRow("404 page") << QByteArray("404") << false;
    }
    void loadEndsAtTheTimeout() {
        QFETCH(QByteArray, kind);
        QFETCH(bool, loads);
        QByteArray path = "/Ombrel/changelog.html";
        HttpTestServer::Response answer;
        answer.body = kPage;
        if (kind == "quick trickle") {
            answer.mode = HttpTestServer::Response::Mode::Trickle;
            answer.trickleMs = 10;
        } else if (kind == "trickle") {
            answer.mode = HttpTestServer::Response::Mode::Trickle;
            answer.body += QByteArray(1000, ' ');
        } else if (kind == "silent") {
            answer.mode = HttpTestServer::Response::Mode::Silent;
        } else if (kind == "404") {
            answer.status = 404;
        } else {
            // Each hop is quick enough on its own; together they take 6 s.
            path = mServer.routeSlowRedirects(path, 15, 400);
        }
        mServer.route(path, answer);

        HTMLViewer viewer;
        QSignalSpy complete(&viewer, &HTMLViewer::DocumentComplete);
        QSignalSpy failed(&viewer, &HTMLViewer::LoadFailed);
        viewer.LoadURL(QUrl(mServer.base() + "/Ombrel/changelog.html"));
        if (loads) {
            QTRY_COMPARE_WITH_TIMEOUT(complete.size(), 1, 8000);
            QVERIFY(viewer.toPlainText().contains("Ombrel change log"));
            QCOMPARE(failed.size(), 0);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 8000);
        if (kind == "trickle")
            QTRY_COMPARE(mServer.abandoned, 1);
        QTest::qWait(200);
        QCOMPARE(complete.size(), 0);
        QCOMPARE(failed.size(), 1);
        QVERIFY(viewer.url().isEmpty());
        QVERIFY(!viewer.toPlainText().contains("Ombrel change log"));
    }
};

QTEST_MAIN(TestHtmlViewerLoad)
#include "test_html_viewer_load.moc"
