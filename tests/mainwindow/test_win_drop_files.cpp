// The main window: its layout, its queue of drops and its lifetime, driven through real drop
// events on its drop area. The run itself is tested in test_conversion_run.cpp.

#include "mainwindow/file_drop_control.h"
#include "mainwindow/menu_names.h"
#include "mainwindow/win_drop_files.h"
#include "platform/guard.h"
#include "run_fixtures.h"
#include "tests/support/test_files.h"
#include "tests/support/window_buttons.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QTemporaryDir>
#include <QUrl>
#include <QWindow>
#include <QtTest>

#include <optional>

#include <unistd.h>

using namespace RunFixtures;
using namespace TestSupport;

namespace {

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

struct Reports {
    QStringList messages;
    QList<ErrorReport> reports;
    void install() {
        setUnhandledErrorReport([this](const ErrorReport& report) {
            messages << report.message;
            reports << report;
        });
    }
};

// The box as the user reads it: its heading, a blank line, the text under it.
QString shown(const ErrorReport& report) {
    return report.heading + QStringLiteral("\n\n") + report.details();
}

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

    // An ordinary resizable document window: every title-bar button but full screen. The flags
    // are what macOS builds its buttons from, so they are checked here on any platform.
    void windowButtons_data() { TestSupport::addWindowButtonRows(); }
    void windowButtons() {
        QFETCH(Qt::WindowType, hint);
        QFETCH(bool, wanted);
        winDropFiles w;
        w.show();
        TestSupport::checkWindowButton(w, hint, wanted);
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

    // A write that fails in the middle of three scripts: the first stays saved, the report says
    // what failed, where, and that the last script was not converted.
    void failedWriteInTheMiddleOfThree() {
        // A parent that is a file makes the write fail even for root.
        writeBytes(path("plainfile"), "x");
        const QString good = path("kept.srt");
        writeBytes(good, "precious");
        const QString failing = path("plainfile/two.srt");
        mPrompter->answers = {path("one.srt"), failing, path("never.srt")};
        winDropFiles w;
        runDrop(w, {script("one.ass"), script("two.ass"), script("three.ass")});
        QCOMPARE(mReports->reports.size(), 1);
        QCOMPARE(shown(mReports->reports.first()),
                 QStringLiteral("Ombrel could not save a converted script\n\n%1\n\n"
                                "The remaining script of this drop was not converted.\n\n"
                                "Not a directory")
                     .arg(QDir::toNativeSeparators(failing)));
        // The run stopped at the failure: the third script was never asked.
        QCOMPARE(mPrompter->suggested, (QStringList{"one.srt", "two.srt"}));
        QCOMPARE(readBytes(path("one.srt")), kSrt);
        QCOMPARE(readBytes(good), QByteArray("precious"));
        QCOMPARE(w.queuedCount(), 0);

        // The window still works afterwards, from an empty queue.
        mPrompter->suggested.clear();
        mPrompter->answers = {path("after.srt")};
        runDrop(w, {script("c.ass")});
        QCOMPARE(mPrompter->suggested, QStringList{"c.srt"});
        QCOMPARE(readBytes(path("after.srt")), kSrt);
    }

    // A FIFO chosen as the target is refused before it is opened, in a folder where a
    // temporary file can be made and in one where the file would be written in place (which
    // needs permission bits that hold, so not as root); the window takes the next drop.
    void fifoChosenAsTargetIsRefused_data() {
        QTest::addColumn<bool>("folderWritable");
        QTest::newRow("writable folder") << true;
        QTest::newRow("read-only folder") << false;
    }
    void fifoChosenAsTargetIsRefused() {
        QFETCH(bool, folderWritable);
        if (!folderWritable && ::geteuid() == 0)
            QSKIP("Permission bits are not enforced for root");
        const QString fifo = path("out/x.srt");
        QVERIFY(makeOddFile(OddFile::Fifo, fifo, {}));
        const QFileDevice::Permissions readOnly = QFileDevice::ReadOwner | QFileDevice::ExeOwner;
        if (!folderWritable)
            QVERIFY(QFile::setPermissions(path("out"), readOnly));
        mPrompter->answers = {fifo, path("after.srt")};
        winDropFiles w;
        runDrop(w, {script("x.ass")});
        QVERIFY(QFile::setPermissions(path("out"), readOnly | QFileDevice::WriteOwner));
        QCOMPARE(mReports->reports.size(), 1);
        QCOMPARE(shown(mReports->reports.first()),
                 QStringLiteral("Ombrel could not save a converted script\n\n%1\n\n"
                                "Not a regular file")
                     .arg(QDir::toNativeSeparators(fifo)));
        QVERIFY(!QFileInfo(fifo).isFile());
        QVERIFY(QFileInfo::exists(fifo));

        runDrop(w, {script("after.ass")});
        QCOMPARE(readBytes(path("after.srt")), kSrt);
    }

    // Each unreadable script: the report names it, counts what was left, and ends with the
    // system's reason. Four scripts after it, two of them passed over by the name test.
    void unreadableScriptStopsTheRun_data() {
        QTest::addColumn<bool>("missing"); // else present but unreadable
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << true << "No such file or directory";
        QTest::newRow("no read permission") << false << "Permission denied";
    }
    void unreadableScriptStopsTheRun() {
        QFETCH(bool, missing);
        QFETCH(QString, reason);
        const QString bad = path("bad.ass");
        if (!missing) {
            if (::geteuid() == 0)
                QSKIP("Permission bits are not enforced for root");
            script("bad.ass");
            QVERIFY(QFile::setPermissions(bad, {}));
        }
        const QStringList in = {script("first.ass"), bad,
                                script("a.ass"),     script("notes.txt"),
                                script("b.ssa"),     script("c.ass")};
        mPrompter->answers = {path("first.srt"), path("last.srt")};
        winDropFiles w;
        runDrop(w, in);
        QCOMPARE(mPrompter->suggested, QStringList{"first.srt"});
        QCOMPARE(readBytes(path("first.srt")), kSrt);
        QVERIFY(!QFileInfo::exists(path("last.srt")));
        QCOMPARE(mReports->reports.size(), 1);
        QCOMPARE(mReports->reports.first().context, QStringLiteral("Converting the dropped files"));
        QCOMPARE(shown(mReports->reports.first()),
                 QStringLiteral("Ombrel could not read a script\n\n%1\n\n"
                                "The remaining 3 scripts of this drop were not converted.\n\n%2")
                     .arg(QDir::toNativeSeparators(bad), reason));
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

    void fileCloseClosesTheWindow() {
        QPointer<winDropFiles> w = new winDropFiles;
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w));
        auto* close = w->findChild<QAction*>(MenuNames::FileClose);
        QVERIFY(close);
        QTRY_VERIFY(close->isEnabled());
        close->trigger();
        QTRY_VERIFY(w.isNull());
    }

    // The window never frees itself: one made on the stack outlives its closing and the event
    // loop that follows, and its destructor is the only one that runs.
    void stackWindowClosedWithTheLoopRunning() {
        {
            winDropFiles w;
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QVERIFY(w.close());
            QTest::qWait(50);
            QVERIFY(!w.isVisible());
            QCOMPARE(w.windowTitle(), QStringLiteral("Ombrel"));
        }
        QTest::qWait(20);
    }

    // Closed while its run waits in a Save dialog: hidden at once, asked no further, and freed
    // only once the run has ended, when its creator asked for deletion on close.
    void closedDuringASaveDialog_data() {
        QTest::addColumn<bool>("deleteOnClose");
        QTest::newRow("made with new, deleted on close") << true;
        QTest::newRow("made on the stack") << false;
    }
    void closedDuringASaveDialog() {
        QFETCH(bool, deleteOnClose);
        const QStringList in = {script("1.ass"), script("2.ass")};
        mPrompter->answers = {path("1.srt"), path("2.srt")};
        std::optional<winDropFiles> onStack;
        QPointer<winDropFiles> w;
        if (deleteOnClose) {
            w = new winDropFiles;
            w->setAttribute(Qt::WA_DeleteOnClose);
        } else {
            w = &onStack.emplace();
        }
        bool aliveInDialog = false;
        bool hiddenInDialog = false;
        mPrompter->onFirstPrompt = [&] {
            w->close();
            QTest::qWait(50); // the dialog's own event loop runs on
            aliveInDialog = !w.isNull();
            hiddenInDialog = aliveInDialog && !w->isVisible();
        };
        drop(*w, in);
        QTRY_COMPARE(mPrompter->suggested.size(), 1);
        QVERIFY(aliveInDialog);
        QVERIFY(hiddenInDialog);
        if (deleteOnClose) {
            QTRY_VERIFY(w.isNull());
        } else {
            QTRY_VERIFY(!w->isBusy());
            QTest::qWait(20);
            QVERIFY(!w.isNull());
        }
        QCOMPARE(mPrompter->suggested, QStringList{"1.srt"});
        QCOMPARE(readBytes(path("1.srt")), kSrt); // the answered dialog still counts
        QVERIFY(!QFileInfo::exists(path("2.srt")));
        QVERIFY(mReports->messages.isEmpty());
    }

    // A FIFO or a link to a device never blocks the window or fills the memory: it is refused
    // (a link inside a dropped folder is taken under its own name, as when dropped itself), and
    // the window takes the next drop as usual.
    void oddFilesAreRefusedAndTheWindowGoesOn_data() {
        QTest::addColumn<OddFile>("kind");
        QTest::addColumn<bool>("inFolder");
        QTest::newRow("FIFO dropped") << OddFile::Fifo << false;
        QTest::newRow("link to /dev/zero dropped") << OddFile::LinkToDevZero << false;
        QTest::newRow("FIFO in a dropped folder") << OddFile::Fifo << true;
        QTest::newRow("link to /dev/zero in a dropped folder") << OddFile::LinkToDevZero << true;
    }
    void oddFilesAreRefusedAndTheWindowGoesOn() {
        QFETCH(OddFile, kind);
        QFETCH(bool, inFolder);
        const QString odd = path(inFolder ? "f/x.ass" : "x.ass");
        QVERIFY(makeOddFile(kind, odd, path("targets")));
        mPrompter->answers = {path("x.srt")};
        winDropFiles w;
        runDrop(w, {inFolder ? path("f") : odd});
        QVERIFY(mPrompter->suggested.isEmpty());
        QVERIFY(!QFileInfo::exists(path("x.srt")));
        QCOMPARE(mReports->reports.size(), 1);
        QCOMPARE(mReports->reports.first().heading,
                 QStringLiteral("Ombrel could not read a script"));
        QCOMPARE(mReports->reports.first().file, QDir::toNativeSeparators(odd));
        QCOMPARE(mReports->messages, QStringList{"Not a regular file"});

        mPrompter->answers = {path("after.srt")};
        runDrop(w, {script("after.ass")});
        QCOMPARE(mPrompter->suggested, QStringList{"after.srt"});
        QCOMPARE(readBytes(path("after.srt")), kSrt);
    }
};

QTEST_MAIN(TestWinDropFiles)
#include "test_win_drop_files.moc"
