// The change-log viewer on its own: what a page may make it read, and how it shows a page.

#include "tests/support/http_test_server.h"
#include "updates/change_log_page.h"
#include "updates/html_viewer.h"

#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QtTest>

namespace {

// How deep tables nest in the document.
int tableDepth(const QTextFrame* frame) {
    int deepest = 0;
    for (const QTextFrame* child : frame->childFrames())
        deepest = std::max(deepest, tableDepth(child));
    return deepest + (qobject_cast<const QTextTable*>(frame) ? 1 : 0);
}

} // namespace

class TestHtmlViewer : public QObject {
    Q_OBJECT

    QTemporaryDir mDir;

private slots:
    void initTestCase() {
        QVERIFY(mDir.isValid());
        QImage red(40, 40, QImage::Format_RGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(mDir.filePath("red.png")));
        QFile css(mDir.filePath("red.css"));
        QVERIFY(css.open(QIODevice::WriteOnly));
        css.write("body { background-color: #ff0000; }");
    }

    // A remote page names local files or the program's own pictures: nothing of them is read or
    // shown, so the page looks like an empty one.
    void localFilesNamedByThePageAreNotRead_data() {
        QTest::addColumn<QString>("html");
        const QString png = mDir.filePath("red.png");
        const QString css = QUrl::fromLocalFile(mDir.filePath("red.css")).toString();
        QTest::newRow("picture by file address")
            << "<img src=\"" + QUrl::fromLocalFile(png).toString() + "\">";
        QTest::newRow("picture by absolute path") << "<img src=\"" + png + "\">";
        QTest::newRow("picture from the resources") << QString("<img src=\":/imgIcon64@2x.png\">");
        QTest::newRow("style sheet by file address")
            << "<html><head><link rel=\"stylesheet\" type=\"text/css\" href=\"" + css +
                   "\"></head><body></body></html>";
    }
    void localFilesNamedByThePageAreNotRead() {
        QFETCH(QString, html);
        HTMLViewer viewer;
        viewer.resize(300, 200);
        viewer.document()->setBaseUrl(QUrl("https://127.0.0.1/Ombrel/changelog.html"));
        viewer.setHtml("<html><body></body></html>");
        const QImage empty = viewer.grab().toImage();
        viewer.setHtml(html);
        QCOMPARE(viewer.grab().toImage(), empty);
    }

    // A loaded page is shown rebuilt, with the server's address as its base: nested tables come
    // out capped with their text (Qt's layout time doubles with each level: 18 took 6 s), and
    // the address's fragment scrolls to the element of that id.
    void loadedPageIsShownRebuilt() {
        HttpTestServer server;
        QVERIFY(server.start());
        QByteArray page = "<h1>Changes</h1>";
        for (int n = 0; n < 12; ++n)
            page += "<table><tr><td>level " + QByteArray::number(n);
        page += "</table>";
        for (int n = 0; n < 200; ++n)
            page += "<p>Filler " + QByteArray::number(n) + "</p>";
        page += "<h2 id=\"v2\">Version 2</h2><p>Last.</p>";
        server.route("/Ombrel/changelog.html", page);
        HTMLViewer viewer;
        viewer.resize(544, 268);
        viewer.show();
        QSignalSpy complete(&viewer, &HTMLViewer::DocumentComplete);
        const QUrl url(server.base() + "/Ombrel/changelog.html#v2");
        viewer.LoadURL(url);
        QVERIFY(complete.wait(10000));
        QCOMPARE(viewer.url(), url);
        QCOMPARE(viewer.document()->baseUrl(), url);
        QCOMPARE(tableDepth(viewer.document()->rootFrame()), ChangeLogPage::kMaxTableDepth);
        const QString text = viewer.toPlainText();
        QVERIFY(text.contains("level 0"));
        QVERIFY(text.contains("level 11"));
        QVERIFY(viewer.verticalScrollBar()->value() > 0);
        QVERIFY(viewer.cursorForPosition(QPoint(10, 10)).block().text().contains("Version 2"));
    }
};

QTEST_MAIN(TestHtmlViewer)
#include "test_html_viewer.moc"
