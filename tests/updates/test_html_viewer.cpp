// The change-log viewer on its own: what a page may make it read.

#include "updates/html_viewer.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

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
};

QTEST_MAIN(TestHtmlViewer)
#include "test_html_viewer.moc"
