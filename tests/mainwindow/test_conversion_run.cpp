// The conversion run on its own, without a window: which entries it takes, what it writes, and
// how each failure reads.

#include "mainwindow/conversion_run.h"
#include "platform/errors.h"
#include "run_fixtures.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/test_files.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <new>
#include <stdexcept>

#include <sys/resource.h>

using namespace RunFixtures;
using namespace TestSupport;

namespace {

// The message of the RuntimeException that fn raises.
template <typename Fn> QString failureOf(Fn&& fn) {
    try {
        fn();
    } catch (const RuntimeException& error) {
        return QString::fromStdString(error.Message);
    }
    return QStringLiteral("(nothing raised)");
}

enum class Thrown { BadAlloc, StdError, Runtime, RuntimeWithoutMessage, IO, Int };

} // namespace

Q_DECLARE_METATYPE(Thrown)

class TestConversionRun : public QObject {
    Q_OBJECT
private:
    QTemporaryDir mDir;
    std::unique_ptr<Prompter> mPrompter;

    QString path(const QString& name) const { return mDir.filePath(name); }
    QString script(const QString& name, const QByteArray& bytes = kScript) {
        const QString p = path(name);
        QDir().mkpath(QFileInfo(p).absolutePath());
        writeBytes(p, bytes);
        return p;
    }
    // What the window does with a drop: expand, then walk.
    void run(const QStringList& dropped) {
        ConversionRun().walk(ConversionRun::expandSingleFolder(dropped));
    }
    QStringList filesIn(const QString& folder, const QStringList& patterns) const {
        return QDir(path(folder)).entryList(patterns, QDir::Files | QDir::Hidden, QDir::Name);
    }

private slots:
    void init() {
        QVERIFY(mDir.isValid());
        mPrompter = std::make_unique<Prompter>();
        mPrompter->install();
    }
    void cleanup() {
        mPrompter.reset();
        QDir(mDir.path()).removeRecursively();
        QDir().mkpath(mDir.path());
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
        run(paths);
        QCOMPARE(mPrompter->suggested, suggested);
    }

    void threeScriptsAreWrittenWhereChosen() {
        const QStringList in = {script("one.ass"), script("two.ssa"), script("three.ass")};
        mPrompter->answers = {path("out/1.srt"), path("out/2.srt"), path("out/3.srt")};
        QDir().mkpath(path("out"));
        run(in);
        QCOMPARE(mPrompter->suggested, (QStringList{"one.srt", "two.srt", "three.srt"}));
        QCOMPARE(mPrompter->filters, QStringList(3, "SubRip/SRT Subtitles (*.srt)"));
        for (const char* out : {"out/1.srt", "out/2.srt", "out/3.srt"})
            QCOMPARE(readBytes(path(out)), kSrt);
    }

    void scriptWithoutDialogueIsWrittenEmpty() {
        const QString in = script("empty.ass", "[Script Info]\nTitle: none\n");
        const QString out = path("empty.srt");
        writeBytes(out, "old contents");
        mPrompter->answers = {out};
        run({in});
        QCOMPARE(mPrompter->suggested.size(), 1);
        QVERIFY(QFileInfo::exists(out));
        QCOMPARE(readBytes(out), QByteArray());
    }

    void cancelSkipsOnlyThatScript() {
        const QStringList in = {script("1.ass"), script("2.ass"), script("3.ass")};
        mPrompter->answers = {path("1.srt"), std::nullopt, path("3.srt")};
        run(in);
        QCOMPARE(mPrompter->suggested.size(), 3);
        QCOMPARE(readBytes(path("1.srt")), kSrt);
        QVERIFY(!QFileInfo::exists(path("2.srt")));
        QCOMPARE(readBytes(path("3.srt")), kSrt);
    }

    void existingTargetIsReplaced() {
        const QString out = path("target.srt");
        writeBytes(out, QByteArray(5000, 'x'));
        mPrompter->answers = {out};
        run({script("a.ass")});
        QCOMPARE(readBytes(out), kSrt);
    }

    void stopCheckEndsTheWalkBeforeTheNextEntry() {
        const QStringList in = {script("1.ass"), script("2.ass")};
        bool stopped = false;
        mPrompter->answers = {path("1.srt"), path("2.srt")};
        mPrompter->onFirstPrompt = [&] { stopped = true; };
        ConversionRun([&] { return stopped; }).walk(in);
        QCOMPARE(mPrompter->suggested, QStringList{"1.srt"});
        QCOMPARE(readBytes(path("1.srt")), kSrt); // the answered prompt still counts
        QVERIFY(!QFileInfo::exists(path("2.srt")));
    }

    void readScriptGivesTheBytesUnchanged_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("NUL and invalid UTF-8") << QByteArray("a\0b\xff\xfe\r\n", 7);
        // Larger than the tail buffer, so that the size from fstat is what sizes the read.
        QTest::newRow("100 KiB") << QByteArray(100 * 1024, 'q');
    }
    void readScriptGivesTheBytesUnchanged() {
        QFETCH(QByteArray, bytes);
        const QString in = script("bytes.ass", bytes);
        const std::string read = ConversionRun::readScript(in);
        QCOMPARE(QByteArray(read.data(), qsizetype(read.size())), bytes);
    }

    // Each failure ends the run with a message that names the failing path exactly once;
    // nothing is written, and entries after it are not asked.
    void failuresNameThePathOnce_data() {
        QTest::addColumn<QString>("setup");    // what stands at the failing entry
        QTest::addColumn<QString>("entry");    // the entry that fails, inside the temp folder
        QTest::addColumn<QString>("expected"); // %1: the failing path

        QTest::newRow("missing script") << "missing"
                                        << "gone.ass"
                                        << "Could not read %1: No such file or directory";
        QTest::newRow("folder named like a script") << "folder"
                                                    << "dir.ass"
                                                    << "Could not read %1: Is a folder";
        QTest::newRow("FIFO") << "fifo"
                              << "x.ass"
                              << "Could not read %1: not a regular file";
        QTest::newRow("link to /dev/zero") << "zero"
                                           << "z.ass"
                                           << "Could not read %1: not a regular file";
        QTest::newRow("output under a file") << "plainfile"
                                             << "plainfile/out.srt"
                                             << "Could not write %1: Not a directory";
        QTest::newRow("read-only existing output")
            << "readonly"
            << "locked.srt"
            << "Could not write %1: Existing file is not writable";
    }
    void failuresNameThePathOnce() {
        QFETCH(QString, setup);
        QFETCH(QString, entry);
        QFETCH(QString, expected);
        const QString failing = path(entry);
        QStringList dropped{failing};
        if (setup == "missing") {
        } else if (setup == "folder") {
            QVERIFY(QDir().mkpath(failing));
        } else if (setup == "fifo") {
            QVERIFY(makeOddFile(OddFile::Fifo, failing, {}));
        } else if (setup == "zero") {
            QVERIFY(makeOddFile(OddFile::LinkToDevZero, failing, {}));
        } else {
            if (setup == "plainfile") {
                writeBytes(path("plainfile"), "x");
            } else {
                writeBytes(failing, "precious");
                QVERIFY(QFile::setPermissions(failing, QFileDevice::ReadOwner));
                if (QFileInfo(failing).isWritable())
                    QSKIP("Permission bits are not enforced for this user (root)");
            }
            dropped = {script("a.ass")};
            mPrompter->answers = {failing};
        }
        dropped << script("after.ass");
        if (mPrompter->answers.isEmpty())
            mPrompter->answers = {path("after.srt")};

        const QString message = failureOf([&] { run(dropped); });
        QCOMPARE(message, expected.arg(QDir::toNativeSeparators(failing)));
        QCOMPARE(message.count(QDir::toNativeSeparators(failing)), 1);
        QVERIFY(!mPrompter->suggested.contains("after.srt"));
        QVERIFY(!QFileInfo::exists(path("after.srt")));
        if (setup == "readonly")
            QCOMPARE(readBytes(failing), QByteArray("precious"));
        QCOMPARE(filesIn(".", {"*.srt*", ".*.srt*"}),
                 setup == "readonly" ? QStringList{"locked.srt"} : QStringList{});
    }

    // In a dropped folder the children are resolved: a FIFO keeps its name and is refused, a
    // link stands for its target, so one to /dev/zero fails the name test and is passed over.
    void oddFilesInADroppedFolder_data() {
        QTest::addColumn<OddFile>("kind");
        QTest::addColumn<QString>("expected"); // %1: the refused path; empty: none refused
        QTest::newRow("FIFO") << OddFile::Fifo << "Could not read %1: not a regular file";
        QTest::newRow("link to a FIFO")
            << OddFile::LinkToFifo << "Could not read %1: not a regular file";
        QTest::newRow("link to /dev/zero") << OddFile::LinkToDevZero << QString();
    }
    void oddFilesInADroppedFolder() {
        QFETCH(OddFile, kind);
        QFETCH(QString, expected);
        const QString odd = path("f/b.ass");
        QVERIFY(makeOddFile(kind, odd, path("targets")));
        script("f/a.ass");
        script("f/c.ass");
        mPrompter->answers = {path("a.srt"), path("c.srt")};
        const QString message = failureOf([&] { run({path("f")}); });
        if (expected.isEmpty()) {
            QCOMPARE(message, QStringLiteral("(nothing raised)"));
            QCOMPARE(mPrompter->suggested, (QStringList{"a.srt", "c.srt"}));
            return;
        }
        const QString refused = QFileInfo(odd).canonicalFilePath();
        QCOMPARE(message, expected.arg(QDir::toNativeSeparators(refused)));
        QCOMPARE(mPrompter->suggested, QStringList{"a.srt"});
        QVERIFY(!QFileInfo::exists(path("c.srt")));
    }

    void namingPathWrapsWhateverIsThrown_data() {
        QTest::addColumn<Thrown>("thrown");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("isIO");
        QTest::newRow("out of memory")
            << Thrown::BadAlloc << "Could not convert /x/a.ass: out of memory" << false;
        QTest::newRow("std::exception")
            << Thrown::StdError << "Could not convert /x/a.ass: broken" << false;
        QTest::newRow("RuntimeException")
            << Thrown::Runtime << "Could not convert /x/a.ass: bad cue" << false;
        QTest::newRow("RuntimeException without a message")
            << Thrown::RuntimeWithoutMessage << "Could not convert /x/a.ass: error 7" << false;
        QTest::newRow("IOException stays one")
            << Thrown::IO << "Could not convert /x/a.ass: disk gone" << true;
        QTest::newRow("anything else")
            << Thrown::Int << "Could not convert /x/a.ass: unknown error" << false;
    }
    void namingPathWrapsWhateverIsThrown() {
        QFETCH(Thrown, thrown);
        QFETCH(QString, expected);
        QFETCH(bool, isIO);
        bool caughtIO = false;
        const QString message = failureOf([&] {
            try {
                ConversionRunDetail::namingPath("Could not convert", "/x/a.ass", [&] {
                    switch (thrown) {
                    case Thrown::BadAlloc:
                        throw std::bad_alloc();
                    case Thrown::StdError:
                        throw std::runtime_error("broken");
                    case Thrown::Runtime:
                        throw RuntimeException("bad cue");
                    case Thrown::RuntimeWithoutMessage:
                        throw RuntimeException("", 7);
                    case Thrown::IO:
                        throw IOException("disk gone");
                    case Thrown::Int:
                        throw 42;
                    }
                });
            } catch (const IOException&) {
                caughtIO = true;
                throw;
            }
        });
        QCOMPARE(message, expected);
        QCOMPARE(caughtIO, isIO);
    }

    // A real allocation failure while decoding: the address space is capped just above what
    // reading the script needs, so the UTF-16 decoding (three bytes out per two in) runs out.
    void outOfMemoryWhileDecodingNamesTheScript() {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("AddressSanitizer reserves more address space than any cap allows");
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
        QSKIP("the sanitizer reserves more address space than any cap allows");
#endif
#endif
        constexpr qsizetype kUnits = 16 * 1024 * 1024;
        QByteArray utf16("\xFF\xFE", 2);
        utf16.reserve(2 + 2 * kUnits);
        for (qsizetype i = 0; i < kUnits; ++i)
            utf16.append("\x16\x6f", 2); // U+6F16: three bytes of UTF-8
        const QString in = script("wide.ass", utf16);
        utf16 = QByteArray();
        mPrompter->answers = {path("wide.srt")};

        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_AS, &saved), 0);
        QFile status("/proc/self/status");
        QVERIFY(status.open(QIODevice::ReadOnly));
        const QByteArray statusText = status.readAll();
        const qsizetype at = statusText.indexOf("VmSize:");
        QVERIFY(at >= 0);
        const rlim_t used = rlim_t(statusText.mid(at + 7, statusText.indexOf('\n', at) - at - 7)
                                       .trimmed()
                                       .split(' ')[0]
                                       .toLongLong()) *
                            1024;
        // Reading takes 2 units' worth; decoding needs 3 more while the input is still held.
        rlimit capped = saved;
        capped.rlim_cur = used + rlim_t(2 * kUnits) + rlim_t(kUnits);
        QString message;
        {
            QCOMPARE(setrlimit(RLIMIT_AS, &capped), 0);
            message = failureOf([&] { ConversionRun().walk({in}); });
            setrlimit(RLIMIT_AS, &saved);
        }
        QCOMPARE(message, QStringLiteral("Could not convert %1: out of memory")
                              .arg(QDir::toNativeSeparators(in)));
        QVERIFY(mPrompter->suggested.isEmpty());
        QVERIFY(!QFileInfo::exists(path("wide.srt")));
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

        QString message;
        {
            FileSizeLimit limit(64 * 1024);
            QVERIFY(limit.active());
            message = failureOf([&] { run({in}); });
        }
        QVERIFY2(message.startsWith("Could not write " + QDir::toNativeSeparators(out) + ": "),
                 qPrintable(message));
        QCOMPARE(readBytes(out), old);
        QCOMPARE(filesIn(".", {"big.srt*", ".big.srt*"}), QStringList{"big.srt"});
    }

    void realSaveDialog() {
        ConversionRun::setSavePrompt(nullptr);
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
        run({script("episode.ass")});
        QVERIFY(sawDialog);
        QCOMPARE(suggested, QStringLiteral("episode.srt"));
        QCOMPARE(readBytes(out), kSrt);
    }

    void corpusScriptIsConverted() {
        const QString corpus = qEnvironmentVariable("OMBREL_CORPUS_DIR");
        const QString source = corpus + "/01-okaeri-xxxholic-04.ass";
        if (corpus.isEmpty() || !QFileInfo::exists(source))
            QSKIP("real scripts are not on this machine");
        const QString out = path("real.srt");
        mPrompter->answers = {out};
        run({source});
        const QByteArray srt = readBytes(out);
        QVERIFY(srt.startsWith("1\n"));
        QVERIFY(!srt.contains('\r'));
        QVERIFY(srt.contains(" --> "));
    }
};

QTEST_MAIN(TestConversionRun)
#include "test_conversion_run.moc"
