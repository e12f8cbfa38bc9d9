// The main window's workflow, driven through real drop events on its drop area.

#include "mainwindow/file_drop_control.h"
#include "mainwindow/menu_names.h"
#include "mainwindow/win_drop_files.h"
#include "platform/guard.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/test_files.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <csignal>
#include <optional>
#include <sys/resource.h>

using namespace TestSupport;

namespace {

const QByteArray kScript = "[Events]\r\n"
                           "Dialogue: 0,0:00:01.50,0:00:04.00,Default,,0,0,0,,Hello\\Nworld\r\n";
const QByteArray kSrt = "1\n00:00:01,500 --> 00:00:04,000\nHello\nworld\n";

void drop(winDropFiles& w, const QStringList& paths) {
    // The drop area takes drops once it is open, as it is for a user.
    if (!w.isVisible()) {
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
    }
    FileDropControl* control = w.ctlDrop();
    QVERIFY(control);
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls << QUrl::fromLocalFile(p);
    data.setUrls(urls);
    const QPointF at(control->width() / 2.0, control->height() / 2.0);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(control, &enter);
    QDropEvent dropEvent(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(control, &dropEvent);
}

// Answers Save prompts from a script of answers and records what was asked.
struct Prompter {
    QStringList suggested;
    QStringList filters;
    QList<std::optional<QString>> answers;
    std::function<void()> onFirstPrompt;

    void install() {
        winDropFiles::setSavePrompt([this](const QString& name, const QString& filter) {
            suggested << name;
            filters << filter;
            if (suggested.size() == 1 && onFirstPrompt)
                onFirstPrompt();
            return answers.isEmpty() ? std::optional<QString>() : answers.takeFirst();
        });
    }
};

struct Reports {
    QStringList messages;
    void install() {
        setUnhandledErrorReport(
            [this](const QString&, const QString& message) { messages << message; });
    }
};

} // namespace

class TestWinDropFiles : public QObject {
    Q_OBJECT
private:
    QTemporaryDir mDir;
    Prompter* mPrompter = nullptr;
    Reports* mReports = nullptr;

    QString path(const QString& name) const { return mDir.filePath(name); }
    QString script(const QString& name, const QByteArray& bytes = kScript) {
        const QString p = path(name);
        QDir().mkpath(QFileInfo(p).absolutePath());
        writeBytes(p, bytes);
        return p;
    }
    void runDrop(winDropFiles& w, const QStringList& paths) {
        drop(w, paths);
        QTRY_VERIFY(!w.isBusy());
    }

private slots:
    void init() {
        QVERIFY(mDir.isValid());
        mPrompter = new Prompter;
        mPrompter->install();
        mReports = new Reports;
        mReports->install();
    }
    void cleanup() {
        winDropFiles::setSavePrompt(nullptr);
        setUnhandledErrorReport(nullptr);
        delete mPrompter;
        delete mReports;
        QDir(mDir.path()).removeRecursively();
        QDir().mkpath(mDir.path());
    }

    void layout() {
        winDropFiles w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.windowTitle(), QStringLiteral("Ombrel"));
        QCOMPARE(w.size(), QSize(312, 300));
        QCOMPARE(w.minimumSize(), QSize(300, 300));
        FileDropControl* c = w.ctlDrop();
        QVERIFY(c);
        QCOMPARE(c->objectName(), QStringLiteral("ctlDrop"));
        QCOMPARE(c->Caption, QStringLiteral("Drop .ass or .ssa file(s)"));
        QCOMPARE(c->dOffset, 66.0);
        const QRect inWindow(c->mapTo(&w, QPoint(0, 0)), c->size());
        const int menuHeight = w.menuBar() ? w.menuBar()->height() : 0;
        QCOMPARE(inWindow, QRect(20, 20 + menuHeight, 272, 260 - menuHeight));

        w.resize(500, 420);
        QTRY_COMPARE(c->size(), QSize(460, 380 - menuHeight));
        w.resize(100, 100);
        QTRY_COMPARE(w.size(), QSize(300, 300));
    }

    void threeScripts() {
        const QStringList in = {script("one.ass"), script("two.ssa"), script("three.ass")};
        mPrompter->answers = {path("out/1.srt"), path("out/2.srt"), path("out/3.srt")};
        QDir().mkpath(path("out"));
        winDropFiles w;
        runDrop(w, in);
        QCOMPARE(mPrompter->suggested, (QStringList{"one.srt", "two.srt", "three.srt"}));
        QCOMPARE(mPrompter->filters.value(0), QStringLiteral("SubRip/SRT Subtitles (*.srt)"));
        for (const char* out : {"out/1.srt", "out/2.srt", "out/3.srt"})
            QCOMPARE(readBytes(path(out)), kSrt);
        QCOMPARE(w.queuedCount(), 0);
        QVERIFY(mReports->messages.isEmpty());
    }

    void whichEntriesAreAsked_data() {
        QTest::addColumn<QStringList>("files");   // created before the drop
        QTest::addColumn<QStringList>("folders"); // created before the drop
        QTest::addColumn<QStringList>("dropped");
        QTest::addColumn<QStringList>("suggested");

        QTest::newRow("one folder is expanded one level")
            << QStringList{"f/a.ass", "f/b.ssa", "f/c.txt", "f/sub/d.ass"} << QStringList{}
            << QStringList{"f"} << QStringList{"a.srt", "b.srt"};
        QTest::newRow("a folder beside a script is not expanded")
            << QStringList{"f/a.ass", "s.ass"} << QStringList{} << QStringList{"f", "s.ass"}
            << QStringList{"s.srt"};
        QTest::newRow("two folders are neither expanded nor converted")
            << QStringList{"f/a.ass", "g/b.ass"} << QStringList{} << QStringList{"f", "g"}
            << QStringList{};
        QTest::newRow("empty folder")
            << QStringList{} << QStringList{"e"} << QStringList{"e"} << QStringList{};
        QTest::newRow("name test on the last four characters")
            << QStringList{"movie.ass.txt", "a.b.ssa", ".ass", "EPISODE.ASS", "x.Ssa"}
            << QStringList{}
            << QStringList{"movie.ass.txt", "a.b.ssa", ".ass", "EPISODE.ASS", "x.Ssa"}
            << QStringList{"a.b.srt", ".srt", "EPISODE.srt", "x.srt"};
        QTest::newRow("drag order is kept")
            << QStringList{"z.ass", "a.ass", "m.ssa"} << QStringList{}
            << QStringList{"z.ass", "a.ass", "m.ssa"} << QStringList{"z.srt", "a.srt", "m.srt"};
    }
    void whichEntriesAreAsked() {
        QFETCH(QStringList, files);
        QFETCH(QStringList, folders);
        QFETCH(QStringList, dropped);
        QFETCH(QStringList, suggested);
        for (const QString& f : files)
            script(f);
        for (const QString& f : folders)
            QVERIFY(QDir().mkpath(path(f)));
        QStringList paths;
        for (const QString& d : dropped)
            paths << path(d);
        winDropFiles w;
        runDrop(w, paths);
        QCOMPARE(mPrompter->suggested, suggested);
        QVERIFY(mReports->messages.isEmpty());
        QCOMPARE(w.queuedCount(), 0);
    }

    void scriptWithoutDialogueIsWrittenEmpty() {
        const QString in = script("empty.ass", "[Script Info]\nTitle: none\n");
        const QString out = path("empty.srt");
        writeBytes(out, "old contents");
        mPrompter->answers = {out};
        winDropFiles w;
        runDrop(w, {in});
        QCOMPARE(mPrompter->suggested.size(), 1);
        QVERIFY(QFileInfo::exists(out));
        QCOMPARE(readBytes(out), QByteArray());
    }

    void cancelSkipsOnlyThatScript() {
        const QStringList in = {script("1.ass"), script("2.ass"), script("3.ass")};
        mPrompter->answers = {path("1.srt"), std::nullopt, path("3.srt")};
        winDropFiles w;
        runDrop(w, in);
        QCOMPARE(mPrompter->suggested.size(), 3);
        QCOMPARE(readBytes(path("1.srt")), kSrt);
        QVERIFY(!QFileInfo::exists(path("2.srt")));
        QCOMPARE(readBytes(path("3.srt")), kSrt);
    }

    void existingTargetIsReplaced() {
        const QString out = path("target.srt");
        writeBytes(out, QByteArray(5000, 'x'));
        mPrompter->answers = {out};
        winDropFiles w;
        runDrop(w, {script("a.ass")});
        QCOMPARE(readBytes(out), kSrt);
    }

    void failedWriteKeepsOldFileAndReports() {
        // A parent that is a file makes the write fail even for root.
        writeBytes(path("plainfile"), "x");
        const QString good = path("kept.srt");
        writeBytes(good, "precious");
        mPrompter->answers = {path("plainfile/out.srt"), path("never.srt")};
        winDropFiles w;
        runDrop(w, {script("a.ass"), script("b.ass")});
        QCOMPARE(mReports->messages.size(), 1);
        QVERIFY2(mReports->messages.first().startsWith("Could not write "),
                 qPrintable(mReports->messages.first()));
        QVERIFY(mReports->messages.first().contains("plainfile"));
        // The run stopped at the failure: the second script was never asked.
        QCOMPARE(mPrompter->suggested.size(), 1);
        QCOMPARE(readBytes(good), QByteArray("precious"));
        QCOMPARE(w.queuedCount(), 0);

        // The window still works afterwards, from an empty queue.
        mPrompter->suggested.clear();
        mPrompter->answers = {path("after.srt")};
        runDrop(w, {script("c.ass")});
        QCOMPARE(mPrompter->suggested, QStringList{"c.srt"});
        QCOMPARE(readBytes(path("after.srt")), kSrt);
    }

    void writeFailingMidwayLeavesOldFileIntact() {
        // A file-size limit makes the write itself fail after the file was
        // created, as a full disk would; the old file must survive whole.
        const QString out = path("big.srt");
        const QByteArray old(100, 'o');
        writeBytes(out, old);
        QByteArray bigScript = "[Events]\n";
        for (int i = 0; i < 4000; ++i)
            bigScript += "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,some text here\n";
        const QString in = script("big.ass", bigScript);
        mPrompter->answers = {out};

        winDropFiles w;
        bool finished = false;
        {
            FileSizeLimit limit(64 * 1024);
            QVERIFY(limit.active());
            drop(w, {in});
            finished = QTest::qWaitFor([&] { return !w.isBusy(); });
        }
        QVERIFY(finished);

        QCOMPARE(mReports->messages.size(), 1);
        QVERIFY2(mReports->messages.first().startsWith("Could not write "),
                 qPrintable(mReports->messages.first()));
        QCOMPARE(readBytes(out), old);
        const QStringList leftovers =
            QDir(mDir.path()).entryList({"big.srt*", ".big.srt*"}, QDir::Files | QDir::Hidden);
        QCOMPARE(leftovers, QStringList{"big.srt"});
    }

    void unreadableScriptStopsTheRun() {
        const QStringList in = {script("first.ass"), path("missing.ass"), script("last.ass")};
        mPrompter->answers = {path("first.srt"), path("last.srt")};
        winDropFiles w;
        runDrop(w, in);
        QCOMPARE(mPrompter->suggested, QStringList{"first.srt"});
        QCOMPARE(readBytes(path("first.srt")), kSrt);
        QVERIFY(!QFileInfo::exists(path("last.srt")));
        QCOMPARE(mReports->messages.size(), 1);
        QVERIFY2(mReports->messages.first().startsWith("Could not read ") &&
                     mReports->messages.first().contains("missing.ass"),
                 qPrintable(mReports->messages.first()));
        QCOMPARE(w.queuedCount(), 0);
    }

    void dropDuringARunGetsARunOfItsOwn() {
        const QStringList first = {script("a1.ass"), script("a2.ass")};
        const QStringList second = {script("b1.ass")};
        winDropFiles w;
        mPrompter->onFirstPrompt = [&] { drop(w, second); };
        runDrop(w, first);
        QTRY_COMPARE(mPrompter->suggested, (QStringList{"a1.srt", "a2.srt", "b1.srt"}));
        QTRY_VERIFY(!w.isBusy());
        QCOMPARE(w.queuedCount(), 0);
    }

    void dropWhileAFailureIsReportedWaitsForTheReport() {
        const QString good = script("good.ass");
        winDropFiles w;
        qsizetype promptsDuringReport = -1;
        // The real report is a modal message with an event loop of its own.
        setUnhandledErrorReport([&](const QString&, const QString& message) {
            mReports->messages << message;
            drop(w, {good});
            QTest::qWait(50);
            promptsDuringReport = mPrompter->suggested.size();
        });
        runDrop(w, {path("missing.ass")});
        QCOMPARE(mReports->messages.size(), 1);
        QCOMPARE(promptsDuringReport, 0);
        QTRY_COMPARE(mPrompter->suggested, QStringList{"good.srt"});
    }

    void twoDropsBeforeTheRunStarts() {
        const QString a = script("a.ass");
        const QString b = script("b.ass");
        winDropFiles w;
        drop(w, {a});
        drop(w, {b});
        QTRY_COMPARE(mPrompter->suggested, (QStringList{"a.srt", "b.srt"}));
    }

    void realSaveDialog() {
        winDropFiles::setSavePrompt(nullptr);
        const QString out = path("chosen.srt");
        bool sawDialog = false;
        QString suggested;
        QTimer timer;
        timer.setInterval(20);
        connect(&timer, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            timer.stop();
            sawDialog = true;
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(edit);
            suggested = edit->text();
            QVERIFY(dialog->nameFilters().contains("SubRip/SRT Subtitles (*.srt)"));
            edit->setText(out);
            static_cast<QDialog*>(dialog)->accept();
        });
        timer.start();
        winDropFiles w;
        runDrop(w, {script("episode.ass")});
        QVERIFY(sawDialog);
        QCOMPARE(suggested, QStringLiteral("episode.srt"));
        QCOMPARE(readBytes(out), kSrt);
    }

    void fileCloseClosesTheWindow() {
        QPointer<winDropFiles> w = new winDropFiles;
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w));
        auto* close = w->findChild<QAction*>(MenuNames::FileClose);
        QVERIFY(close);
        QTRY_VERIFY(close->isEnabled());
        close->trigger();
        QTRY_VERIFY(w.isNull());
    }

    void corpusScriptIsConverted() {
        const QString corpus = qEnvironmentVariable("OMBREL_CORPUS_DIR");
        const QString source = corpus + "/01-okaeri-xxxholic-04.ass";
        if (corpus.isEmpty() || !QFileInfo::exists(source))
            QSKIP("real scripts are not on this machine");
        const QString out = path("real.srt");
        mPrompter->answers = {out};
        winDropFiles w;
        runDrop(w, {source});
        const QByteArray srt = readBytes(out);
        QVERIFY(srt.startsWith("1\n"));
        QVERIFY(!srt.contains('\r'));
        QVERIFY(srt.contains(" --> "));
        QVERIFY(mReports->messages.isEmpty());
    }
};

QTEST_MAIN(TestWinDropFiles)
#include "test_win_drop_files.moc"
