// The conversion run on its own, without a window: which entries it takes, what it writes, and
// how each failure reads.

#include "mainwindow/conversion_run.h"
#include "platform/errors.h"
#include "run_fixtures.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/io_faults.h"
#include "tests/support/test_files.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <stdexcept>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace RunFixtures;
using namespace TestSupport;

namespace {

// What the RuntimeException that fn raises tells the report.
struct Failure {
    QString heading;
    QString file;
    QString consequence;
    QString message;
    // raised tells a caught exception apart from the default Failure returned when fn finishes
    // normally, whose strings are all empty.
    bool raised = false;
};

// Runs fn and turns a RuntimeException into a Failure. Any other exception passes through and
// fails the test, and a normal return gives raised set to false.
template <typename Fn> Failure failureOf(Fn&& fn) {
    try {
        fn();
    } catch (const RuntimeException& error) {
        return {QString::fromStdString(error.Heading), QString::fromStdString(error.File),
                QString::fromStdString(error.Consequence), QString::fromStdString(error.Message),
                true};
    }
    return {};
}

// Tests compare the report's headings and the one-script consequence against these strings
// exactly.
const QString kReadHeading = QStringLiteral("Ombrel could not read a script");
const QString kConvertHeading = QStringLiteral("Ombrel could not convert a script");
const QString kWriteHeading = QStringLiteral("Ombrel could not save a converted script");
const QString kOneRemains = QStringLiteral("The remaining script of this drop was not converted.");

// Allocations of exactly gWatchedSize bytes are the read buffer of the script under test: the
// replaced operator new notes the override cursor at that moment and, when asked, fails them.
std::atomic<std::size_t> gWatchedSize{0};
// When set, the watched allocation throws std::bad_alloc, which busyCursorWhileConverting expects
// to be reported as "Out of memory".
std::atomic<bool> gFailWatched{false};
std::atomic<int> gCursorAtWatched{-1}; // -1: not seen; -2: no override cursor

// Root ignores permission bits, so every test that relies on an unreadable file or a read-only
// folder skips itself when this is true.
bool runningAsRoot() {
    return ::geteuid() == 0;
}

// Tells the callback in namingWrapsWhateverIsThrown which kind of exception to throw.
enum class Thrown { BadAlloc, StdError, Runtime, RuntimeWithoutMessage, IO, Int };

} // namespace

// These declarations let Thrown and lists of string lists be used as QTest data columns.
Q_DECLARE_METATYPE(Thrown)
Q_DECLARE_METATYPE(QList<QStringList>)

void* operator new(std::size_t size) {
    // Every allocation in the process reads the watched size, and zero means nothing is watched.
    const std::size_t watched = gWatchedSize.load(std::memory_order_relaxed);
    // Only a request of exactly the watched size is noted; every other request goes straight to
    // malloc.
    if (watched != 0 && size == watched) {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        // Records the shape of the override cursor when the read buffer is allocated, or -2 when
        // none is set, for the busy-cursor test to check after the run.
        gCursorAtWatched = cursor ? int(cursor->shape()) : -2;
        if (gFailWatched)
            throw std::bad_alloc();
    }
    // malloc(0) may return null, so a zero-byte request asks for one byte rather than throwing.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// The replaced operator new allocates with malloc, so both forms of delete release with free.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

// Each test gets a fresh Prompter from init and an emptied temporary folder from cleanup. Scripts
// are written under mDir and dropped by full path.
class TestConversionRun : public QObject {
    Q_OBJECT
private:
    QTemporaryDir mDir;
    std::unique_ptr<Prompter> mPrompter;

    QString path(const QString& name) const { return mDir.filePath(name); }
    // Writes the bytes at name under the temporary folder, creating its parent folders first, and
    // returns the full path. The sample script is written unless other bytes are given.
    QString script(const QString& name, const QByteArray& bytes = kScript) {
        const QString p = path(name);
        QDir().mkpath(QFileInfo(p).absolutePath());
        writeBytes(p, bytes);
        return p;
    }
    // What the window does with a drop: expand, then walk.
    void run(const QStringList& dropped) {
        // expandSingleFolder turns a lone dropped folder into its entries, and walk then goes
        // through the list in order.
        ConversionRun().walk(ConversionRun::expandSingleFolder(dropped));
    }
    // Hidden names are listed too, so a temporary file left beside an output would show up.
    QStringList filesIn(const QString& folder, const QStringList& patterns) const {
        return QDir(path(folder)).entryList(patterns, QDir::Files | QDir::Hidden, QDir::Name);
    }

private slots:
    // A new Prompter per test resets the run's shared state and installs the scripted prompt; the
    // previous one's destructor has already removed its own prompt.
    void init() {
        QVERIFY(mDir.isValid());
        mPrompter = std::make_unique<Prompter>();
        mPrompter->install();
    }
    // Resetting the prompter first clears the prompt and the shared state. The folder is then
    // emptied and made again for the next test.
    void cleanup() {
        mPrompter.reset();
        QDir(mDir.path()).removeRecursively();
        QDir().mkpath(mDir.path());
    }

    // Rows give the files and empty folders to make, what is dropped, and the names the prompt
    // should suggest, in order. An entry that is not taken gives no suggestion.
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
        // Names ending in .ass or .ssa in any letter case are taken, so "movie.ass.txt" is skipped
        // and ".ass" counts. The suggestion ends in lowercase, as EPISODE.ASS gives EPISODE.srt.
        QTest::newRow("name test on the last four characters")
            << QStringList{"movie.ass.txt", "a.b.ssa", ".ass", "EPISODE.ASS", "x.Ssa"}
            << QStringList{}
            << QStringList{"movie.ass.txt", "a.b.ssa", ".ass", "EPISODE.ASS", "x.Ssa"}
            << QStringList{"a.b.srt", ".srt", "EPISODE.srt", "x.srt"};
        QTest::newRow("drag order is kept")
            << QStringList{"z.ass", "a.ass", "m.ssa"} << QStringList{}
            << QStringList{"z.ass", "a.ass", "m.ssa"} << QStringList{"z.srt", "a.srt", "m.srt"};
    }
    // The prompter has no answers here, so every prompt is cancelled and nothing is written; only
    // the suggested names are compared.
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

    // Each prompt gets a different output, and all three outputs must equal the SubRip text of the
    // sample script.
    void threeScriptsAreWrittenWhereChosen() {
        const QStringList in = {script("one.ass"), script("two.ssa"), script("three.ass")};
        mPrompter->answers = {path("out/1.srt"), path("out/2.srt"), path("out/3.srt")};
        QDir().mkpath(path("out"));
        run(in);
        QCOMPARE(mPrompter->suggested, (QStringList{"one.srt", "two.srt", "three.srt"}));
        // Every one of the three prompts offers the same filter.
        QCOMPARE(mPrompter->filters, QStringList(3, "SubRip/SRT Subtitles (*.srt)"));
        for (const char* out : {"out/1.srt", "out/2.srt", "out/3.srt"})
            QCOMPARE(readBytes(path(out)), kSrt);
    }

    // A script without dialogue still produces an output: the old contents of the chosen file are
    // replaced by zero bytes.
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

    // A cancelled prompt (nullopt) skips the second script without ending the run, so the third is
    // still asked and written.
    void cancelSkipsOnlyThatScript() {
        const QStringList in = {script("1.ass"), script("2.ass"), script("3.ass")};
        mPrompter->answers = {path("1.srt"), std::nullopt, path("3.srt")};
        run(in);
        QCOMPARE(mPrompter->suggested.size(), 3);
        QCOMPARE(readBytes(path("1.srt")), kSrt);
        QVERIFY(!QFileInfo::exists(path("2.srt")));
        QCOMPARE(readBytes(path("3.srt")), kSrt);
    }

    // The old output is longer than the new text, so a result equal to kSrt also shows that the
    // tail was cut.
    void existingTargetIsReplaced() {
        const QString out = path("target.srt");
        writeBytes(out, QByteArray(5000, 'x'));
        mPrompter->answers = {out};
        run({script("a.ass")});
        QCOMPARE(readBytes(out), kSrt);
    }

    // The run takes the stop check at construction. onFirstPrompt sets the flag during the first
    // prompt, so the walk ends before asking about the second script.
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

    // Rows show that readScript returns the file's bytes exactly, whatever they are and whatever
    // the size. This holds also when read() answers as some network file systems do.
    void readScriptGivesTheBytesUnchanged_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("strictReads"); // read() as some network file systems answer
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("NUL and invalid UTF-8") << QByteArray("a\0b\xff\xfe\r\n", 7) << false;
        // Larger than the tail buffer, so that the size from fstat is what sizes the read.
        QTest::newRow("100 KiB") << QByteArray(100 * 1024, 'q') << false;
        QTest::newRow("100 KiB, EAGAIN on a non-blocking file")
            << QByteArray(100 * 1024, 'q') << true;
    }
    void readScriptGivesTheBytesUnchanged() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, strictReads);
        const QString in = script("bytes.ass", bytes);
        // StrictReads is held only around the read, so its effect ends before the comparisons.
        std::optional<StrictReads> strict;
        if (strictReads)
            strict.emplace();
        std::string read;
        // The read error is caught instead of ending the test, so it shows up as a message
        // compared with an empty string.
        const Failure failure = failureOf([&] { read = ConversionRun::readScript(in); });
        strict.reset();
        QCOMPARE(failure.message, QString());
        QCOMPARE(QByteArray(read.data(), qsizetype(read.size())), bytes);
    }

    // Each failure ends the run saying what failed, naming the failing path once (as its file,
    // not in the message) and that the script after it was not converted; nothing is written,
    // and entries after it are not asked.
    void failuresSayWhatFailed_data() {
        QTest::addColumn<QString>("setup"); // what stands at the failing entry
        QTest::addColumn<QString>("entry"); // the entry that fails, inside the temp folder
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("message");

        // For a missing script nothing is made at the entry, so the read fails with the system's
        // text for a missing file.
        QTest::newRow("missing script")
            << "missing"
            << "gone.ass" << kReadHeading << "No such file or directory";
        QTest::newRow("unreadable script") << "unreadable"
                                           << "locked.ass" << kReadHeading << "Permission denied";
        QTest::newRow("folder named like a script") << "folder"
                                                    << "dir.ass" << kReadHeading << "Is a folder";
        // A FIFO and a link to a device are refused with the same message, as entries that are not
        // regular files.
        QTest::newRow("FIFO") << "fifo"
                              << "x.ass" << kReadHeading << "Not a regular file";
        QTest::newRow("link to /dev/zero") << "zero"
                                           << "z.ass" << kReadHeading << "Not a regular file";
        // Write rows fail at the output chosen for a good first script, so the failure comes from
        // saving. "plainfile" makes the output's parent a regular file.
        QTest::newRow("output under a file")
            << "plainfile"
            << "plainfile/out.srt" << kWriteHeading << "Not a directory";
        QTest::newRow("folder chosen as output") << "outfolder"
                                                 << "out.srt" << kWriteHeading << "Is a folder";
        QTest::newRow("read-only existing output")
            << "readonly"
            << "locked.srt" << kWriteHeading << "The file is read-only.";
    }
    // Read setups make the dropped entry itself fail. Write setups drop a good script and answer
    // its prompt with the failing path. In both cases after.ass follows, so the consequence counts
    // one remaining script.
    void failuresSayWhatFailed() {
        QFETCH(QString, setup);
        QFETCH(QString, entry);
        QFETCH(QString, heading);
        QFETCH(QString, message);
        const QString failing = path(entry);
        QStringList dropped{failing};
        // Nothing is made for a missing script, so the path stays absent.
        if (setup == "missing") {
        } else if (setup == "unreadable") {
            if (runningAsRoot())
                QSKIP("Permission bits are not enforced for root");
            script(entry);
            // Empty permissions leave no read bit, even for the owner.
            QVERIFY(QFile::setPermissions(failing, {}));
        } else if (setup == "folder") {
            QVERIFY(QDir().mkpath(failing));
        } else if (setup == "fifo") {
            QVERIFY(makeOddFile(OddFile::Fifo, failing, {}));
        } else if (setup == "zero") {
            QVERIFY(makeOddFile(OddFile::LinkToDevZero, failing, {}));
        } else {
            if (setup == "plainfile") {
                writeBytes(path("plainfile"), "x");
            } else if (setup == "outfolder") {
                QVERIFY(QDir().mkpath(failing));
            } else {
                if (runningAsRoot())
                    QSKIP("Permission bits are not enforced for root");
                writeBytes(failing, "precious");
                QVERIFY(QFile::setPermissions(failing, QFileDevice::ReadOwner));
            }
            // For write setups the failing path is the answer to the prompt, not a dropped entry.
            dropped = {script("a.ass")};
            mPrompter->answers = {failing};
        }
        dropped << script("after.ass");
        // Read setups have no answers yet. after.srt is offered so that, if after.ass were asked,
        // its output would appear and the checks below would catch it.
        if (mPrompter->answers.isEmpty())
            mPrompter->answers = {path("after.srt")};

        const Failure failure = failureOf([&] { run(dropped); });
        QCOMPARE(failure.heading, heading);
        // The file is compared with native separators, the form the report carries.
        QCOMPARE(failure.file, QDir::toNativeSeparators(failing));
        QCOMPARE(failure.consequence, kOneRemains);
        QCOMPARE(failure.message, message);
        QVERIFY(!mPrompter->suggested.contains("after.srt"));
        QVERIFY(!QFileInfo::exists(path("after.srt")));
        if (setup == "readonly")
            QCOMPARE(readBytes(failing), QByteArray("precious"));
        // The patterns also match hidden names beside an output. Only the read-only file made by
        // the setup may remain.
        QCOMPARE(filesIn(".", {"*.srt*", ".*.srt*"}),
                 setup == "readonly" ? QStringList{"locked.srt"} : QStringList{});
    }

    // Only the scripts after the failing entry count, whatever else the drop holds.
    void remainingScriptsAreCounted_data() {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<int>("failing");
        QTest::addColumn<QString>("expected");
        const QStringList five{"/d/1.ass", "/d/2.ass", "/d/3.ssa", "/d/4.ass", "/d/5.ass"};
        // failing is the index of the failing entry. With five scripts and index 1, entries 2 to 4
        // remain, three of them, so the plural wording is used.
        QTest::newRow("three remain")
            << five << 1 << "The remaining 3 scripts of this drop were not converted.";
        QTest::newRow("one remains") << five << 3 << QString(kOneRemains);
        // At the last index nothing remains, and the consequence is empty.
        QTest::newRow("none remain") << five << 4 << QString();
        // After index 0, notes.txt and the folder sub are not counted, but 2.SSA is, which gives
        // one.
        QTest::newRow("other files are not counted")
            << QStringList{"/d/1.ass", "/d/notes.txt", "/d/sub", "/d/2.SSA"} << 0
            << QString(kOneRemains);
        QTest::newRow("only other files remain")
            << QStringList{"/d/1.ass", "/d/notes.txt", "/d/movie.ass.txt"} << 0 << QString();
    }
    void remainingScriptsAreCounted() {
        QFETCH(QStringList, entries);
        QFETCH(int, failing);
        QFETCH(QString, expected);
        // remainingNotConverted works on names alone, so these paths need not exist.
        QCOMPARE(ConversionRunDetail::remainingNotConverted(entries, failing), expected);
    }

    // A failed write in the middle of three scripts: the first stays saved, the third is not
    // asked, and the report says so.
    void failedWriteInTheMiddleOfThree() {
        // one.srt is saved first. The second answer lies under a regular file, so its write fails,
        // and three.ass is never asked.
        const QStringList in = {script("one.ass"), script("two.ass"), script("three.ass")};
        writeBytes(path("plainfile"), "x");
        const QString failing = path("plainfile/two.srt");
        mPrompter->answers = {path("one.srt"), failing, path("three.srt")};
        const Failure failure = failureOf([&] { run(in); });
        QCOMPARE(failure.heading, kWriteHeading);
        QCOMPARE(failure.file, QDir::toNativeSeparators(failing));
        QCOMPARE(failure.consequence, kOneRemains);
        QCOMPARE(failure.message, QStringLiteral("Not a directory"));
        QCOMPARE(mPrompter->suggested, (QStringList{"one.srt", "two.srt"}));
        QCOMPARE(readBytes(path("one.srt")), kSrt);
        QVERIFY(!QFileInfo::exists(path("three.srt")));
    }

    // Listing the dropped folder fails before any script is taken, so the consequence says that
    // none of the drop was converted.
    void unlistableFolderSaysNothingWasConverted() {
        if (runningAsRoot())
            QSKIP("Permission bits are not enforced for root");
        script("f/a.ass");
        QVERIFY(QFile::setPermissions(path("f"), {}));
        const Failure failure = failureOf([&] { run({path("f")}); });
        // Permissions come back before the checks, so cleanup can remove the folder even if a
        // comparison fails.
        QVERIFY(QFile::setPermissions(path("f"), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                     QFileDevice::ExeOwner));
        QCOMPARE(failure.heading, QStringLiteral("Ombrel could not open the dropped folder"));
        QCOMPARE(failure.file, QDir::toNativeSeparators(path("f")));
        QCOMPARE(failure.consequence, QStringLiteral("No script of this drop was converted."));
        QCOMPARE(failure.message, QStringLiteral("Permission denied"));
    }

    // In a dropped folder each child is taken under its own name, as when dropped itself: a
    // FIFO, or a link to one or to /dev/zero, named like a script is refused when read.
    void oddFilesInADroppedFolder_data() {
        QTest::addColumn<OddFile>("kind");
        QTest::newRow("FIFO") << OddFile::Fifo;
        QTest::newRow("link to a FIFO") << OddFile::LinkToFifo;
        QTest::newRow("link to /dev/zero") << OddFile::LinkToDevZero;
    }
    // As the expected prompts show, a.ass is converted first, b.ass then fails when read, and
    // c.ass is never asked.
    void oddFilesInADroppedFolder() {
        QFETCH(OddFile, kind);
        const QString odd = path("f/b.ass");
        // For LinkToFifo the FIFO itself is made in targets, outside f, so only the link is among
        // f's children.
        QVERIFY(makeOddFile(kind, odd, path("targets")));
        script("f/a.ass");
        script("f/c.ass");
        mPrompter->answers = {path("a.srt"), path("c.srt")};
        const Failure failure = failureOf([&] { run({path("f")}); });
        QCOMPARE(failure.heading, kReadHeading);
        QCOMPARE(failure.file, QDir::toNativeSeparators(odd));
        QCOMPARE(failure.message, QStringLiteral("Not a regular file"));
        QCOMPARE(failure.consequence, kOneRemains);
        QCOMPARE(mPrompter->suggested, QStringList{"a.srt"});
        QVERIFY(!QFileInfo::exists(path("c.srt")));
    }

    // A link among a dropped folder's children is taken as a drop of that link would take it:
    // its own name is tested and suggested, its own folder starts the Save dialog, and the
    // script it points to is what is read.
    void linksInADroppedFolderAreTakenAsDropped_data() {
        QTest::addColumn<QString>("linkName");   // in the folder f
        QTest::addColumn<QString>("targetName"); // a script, in the folder t
        QTest::addColumn<QStringList>("suggested");

        QTest::newRow("both names like scripts") << "b.ass"
                                                 << "real.ass" << QStringList{"b.srt"};
        QTest::newRow("link named like a script") << "b.ssa"
                                                  << "notes.txt" << QStringList{"b.srt"};
        QTest::newRow("target named like a script") << "notes.txt"
                                                    << "real.ass" << QStringList{};
    }
    // The link is dropped alone and then inside its folder. Both drops must give the same prompts,
    // starting in f although the script lives in t.
    void linksInADroppedFolderAreTakenAsDropped() {
        QFETCH(QString, linkName);
        QFETCH(QString, targetName);
        QFETCH(QStringList, suggested);
        const QString link = path("f/" + linkName);
        QVERIFY(QDir().mkpath(path("f")));
        // The link target is relative and resolved from f, so it reaches the script in t.
        QVERIFY(QFile::link("../t/" + targetName, link));
        script("t/" + targetName);
        // The prompt's starting folder is compared in absolute form.
        const QString folder = QFileInfo(path("f")).absoluteFilePath();

        for (const QStringList& dropped : {QStringList{link}, QStringList{path("f")}}) {
            // Each drop as at launch, with no folder saved into yet.
            mPrompter->install();
            // install does not clear what was recorded, so the lists are emptied by hand before
            // each drop.
            mPrompter->folders.clear();
            mPrompter->suggested.clear();
            mPrompter->answers = {path("out.srt")};
            // The first drop's output is removed, so the second drop must write it again.
            QFile::remove(path("out.srt"));
            run(dropped);
            QCOMPARE(mPrompter->suggested, suggested);
            // There is one starting folder per prompt, each of them the link's own folder f.
            QCOMPARE(mPrompter->folders, QStringList(suggested.size(), folder));
            if (suggested.isEmpty())
                QVERIFY(!QFileInfo::exists(path("out.srt")));
            else
                QCOMPARE(readBytes(path("out.srt")), kSrt);
        }
    }

    // naming must turn each kind of exception into one carrying the given heading and file, with
    // the text shown as its message. An IOException still arrives as an IOException.
    void namingWrapsWhateverIsThrown_data() {
        QTest::addColumn<Thrown>("thrown");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("isIO");
        QTest::newRow("out of memory") << Thrown::BadAlloc << "Out of memory" << false;
        QTest::newRow("std::exception") << Thrown::StdError << "broken" << false;
        QTest::newRow("RuntimeException") << Thrown::Runtime << "bad cue" << false;
        // A RuntimeException with an empty message and 7 is expected to read "error 7".
        QTest::newRow("RuntimeException without a message")
            << Thrown::RuntimeWithoutMessage << "error 7" << false;
        QTest::newRow("IOException stays one") << Thrown::IO << "disk gone" << true;
        QTest::newRow("anything else") << Thrown::Int << "Unknown error" << false;
    }
    void namingWrapsWhateverIsThrown() {
        QFETCH(Thrown, thrown);
        QFETCH(QString, expected);
        QFETCH(bool, isIO);
        bool caughtIO = false;
        // The inner try notes whether an IOException came through and rethrows it, and failureOf
        // still reads its fields as a RuntimeException.
        const Failure failure = failureOf([&] {
            try {
                ConversionRunDetail::naming(kConvertHeading, "/x/a.ass", [&] {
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
        QCOMPARE(failure.heading, kConvertHeading);
        QCOMPARE(failure.file, QDir::toNativeSeparators("/x/a.ass"));
        QCOMPARE(failure.message, expected);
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
        // 16 Mi UTF-16 units make a 32 MiB file, and decoding them takes 48 MiB more.
        constexpr qsizetype kUnits = 16 * 1024 * 1024;
        QByteArray utf16("\xFF\xFE", 2);
        // Reserving once keeps the append loop from reallocating as the buffer grows.
        utf16.reserve(2 + 2 * kUnits);
        for (qsizetype i = 0; i < kUnits; ++i)
            utf16.append("\x16\x6f", 2); // U+6F16: three bytes of UTF-8
        const QString in = script("wide.ass", utf16);
        // The buffer is released before VmSize is measured, so its memory does not raise the cap.
        utf16 = QByteArray();
        mPrompter->answers = {path("wide.srt")};

        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_AS, &saved), 0);
        // VmSize in /proc/self/status is the current address space in kB, the same quantity that
        // RLIMIT_AS limits.
        QFile status("/proc/self/status");
        QVERIFY(status.open(QIODevice::ReadOnly));
        const QByteArray statusText = status.readAll();
        const qsizetype at = statusText.indexOf("VmSize:");
        QVERIFY(at >= 0);
        // The number after "VmSize:" is taken up to its first space and scaled from kB to bytes.
        const rlim_t used = rlim_t(statusText.mid(at + 7, statusText.indexOf('\n', at) - at - 7)
                                       .trimmed()
                                       .split(' ')[0]
                                       .toLongLong()) *
                            1024;
        // Reading takes 2 units' worth; decoding needs 3 more while the input is still held.
        rlimit capped = saved;
        // With kUnits at 16 Mi the cap is the current size plus 48 MiB. The 32 MiB read leaves 16
        // MiB, which is less than the 48 MiB that decoding needs.
        capped.rlim_cur = used + rlim_t(2 * kUnits) + rlim_t(kUnits);
        Failure failure;
        {
            QCOMPARE(setrlimit(RLIMIT_AS, &capped), 0);
            failure = failureOf([&] { ConversionRun().walk({in}); });
            // The old limit is restored before any check, so a failed comparison cannot leave the
            // later tests capped.
            setrlimit(RLIMIT_AS, &saved);
        }
        QCOMPARE(failure.heading, kConvertHeading);
        QCOMPARE(failure.file, QDir::toNativeSeparators(in));
        QCOMPARE(failure.message, QStringLiteral("Out of memory"));
        // The run fails before the prompt, so nothing is asked and nothing is written.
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
        // Each cue of the output takes about 50 bytes, so 4000 cues come to some 200 KB, well past
        // the 64 KiB limit.
        for (int i = 0; i < 4000; ++i)
            bigScript += "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,some text here\n";
        const QString in = script("big.ass", bigScript);
        mPrompter->answers = {out};

        Failure failure;
        {
            // The limit lasts only for this scope, and leaving it restores the old one before the
            // checks.
            FileSizeLimit limit(64 * 1024);
            QVERIFY(limit.active());
            failure = failureOf([&] { run({in}); });
        }
        QCOMPARE(failure.heading, kWriteHeading);
        QCOMPARE(failure.file, QDir::toNativeSeparators(out));
        QVERIFY(!failure.message.isEmpty());
        // The path appears only as the file field and is not repeated in the message.
        QVERIFY2(!failure.message.contains(out), qPrintable(failure.message));
        QCOMPARE(readBytes(out), old);
        // No temporary file is left beside the output.
        QCOMPARE(filesIn(".", {"big.srt*", ".big.srt*"}), QStringList{"big.srt"});
    }

    // The prompt starts in the folder last saved into while the process runs; before any save
    // (or once that folder is gone) in the script's own folder.
    void saveFolder_data() {
        QTest::addColumn<QList<QStringList>>("drops");     // scripts, one list per drop
        QTest::addColumn<QStringList>("answers");          // "": cancel
        QTest::addColumn<QString>("removeAfterFirstSave"); // a folder deleted then, or ""
        QTest::addColumn<QStringList>("folders");          // where each prompt starts

        QTest::newRow("first script of the first drop")
            << QList<QStringList>{{"in/a.ass"}} << QStringList{"out/a.srt"} << QString()
            << QStringList{"in"};
        // Each prompt starts where the previous save went. The prompt for a opens in "in", b's in
        // out, and c's in out2, although c's own folder is in2.
        QTest::newRow("later script of a batch")
            << QList<QStringList>{{"in/a.ass", "in2/b.ass", "in2/c.ass"}}
            << QStringList{"out/a.srt", "out2/b.srt", "out/c.srt"} << QString()
            << QStringList{"in", "out", "out2"};
        // A cancel is not a save, so b starts in its own folder in2.
        QTest::newRow("a cancelled prompt saves nothing")
            << QList<QStringList>{{"in/a.ass", "in2/b.ass"}} << QStringList{"", "out/b.srt"}
            << QString() << QStringList{"in", "in2"};
        // The prompter is installed once per test, so the folder last saved into carries over from
        // one drop to the next.
        QTest::newRow("second drop")
            << QList<QStringList>{{"in/a.ass"}, {"in2/b.ass"}}
            << QStringList{"out/a.srt", "out/b.srt"} << QString() << QStringList{"in", "out"};
        // Once out is deleted, b starts in its own folder in2 instead.
        QTest::newRow("the saved-into folder is gone")
            << QList<QStringList>{{"in/a.ass"}, {"in2/b.ass"}}
            << QStringList{"out/a.srt", "in2/b.srt"} << QStringLiteral("out")
            << QStringList{"in", "in2"};
    }
    void saveFolder() {
        QFETCH(QList<QStringList>, drops);
        QFETCH(QStringList, answers);
        QFETCH(QString, removeAfterFirstSave);
        QFETCH(QStringList, folders);
        for (const char* folder : {"out", "out2"})
            QVERIFY(QDir().mkpath(path(folder)));
        for (const QString& answer : answers)
            mPrompter->answers << (answer.isEmpty() ? std::optional<QString>() : path(answer));
        // Each drop is a separate run, and its scripts are created just before it.
        for (const QStringList& names : drops) {
            QStringList dropped;
            for (const QString& name : names)
                dropped << script(name);
            run(dropped);
            // The removal runs after every drop. After the second drop the folder is already gone,
            // and removeRecursively returns true for a missing folder.
            if (!removeAfterFirstSave.isEmpty())
                QVERIFY(QDir(path(removeAfterFirstSave)).removeRecursively());
        }
        QStringList expected;
        for (const QString& folder : folders)
            expected << QFileInfo(path(folder)).absoluteFilePath();
        QCOMPARE(mPrompter->folders, expected);
    }

    // The real dialog: it opens in the script's folder with the suggested name selected, and the
    // next one in the folder chosen for the first.
    void realSaveDialog() {
        // Clearing the prompt makes the run open the real file dialog.
        ConversionRun::setSavePrompt(nullptr);
        QVERIFY(QDir().mkpath(path("out")));
        const QStringList outs{path("out/chosen.srt"), path("out/second.srt")};
        QStringList directories;
        QStringList names;
        QStringList selected;
        QTimer timer;
        timer.setInterval(20);
        // The timer polls for the modal dialog and records the folder it opened in, its name text
        // and the selected part. It then types the chosen path and accepts.
        connect(&timer, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            // activeModalWidget is null between dialogs, and ticks after both dialogs are answered
            // do nothing.
            if (!dialog || directories.size() >= outs.size())
                return;
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(edit);
            directories << dialog->directory().absolutePath();
            names << edit->text();
            selected << edit->selectedText();
            QVERIFY(dialog->nameFilters().contains("SubRip/SRT Subtitles (*.srt)"));
            // directories.size() - 1 is the index of the dialog just recorded, so the first dialog
            // gets chosen.srt and the second gets second.srt.
            edit->setText(outs[directories.size() - 1]);
            static_cast<QDialog*>(dialog)->accept();
        });
        timer.start();
        // Both scripts are in "in", yet the second dialog must open in out, the folder chosen for
        // the first.
        run({script("in/episode.ass"), script("in/next.ass")});
        QCOMPARE(directories, (QStringList{QFileInfo(path("in")).absoluteFilePath(),
                                           QFileInfo(path("out")).absoluteFilePath()}));
        QCOMPARE(names, (QStringList{"episode.srt", "next.srt"}));
        // The whole suggested name is selected, so typing replaces it.
        QCOMPARE(selected, names);
        QCOMPARE(readBytes(outs[0]), kSrt);
        QCOMPARE(readBytes(outs[1]), kSrt);
    }

    // Where no temporary file can be made beside it, a file the user may write is written over
    // in place; a read-only file is refused; elsewhere the file is replaced whole, never written
    // in place. A FIFO is refused before it is opened, which would wait for a reader for good,
    // and is left as it is. Needs permission bits that hold, so not as root.
    void writingInAReadOnlyFolder_data() {
        QTest::addColumn<bool>("folderWritable");
        QTest::addColumn<QString>("existing"); // "writable", "read-only", "fifo" or "none"
        QTest::addColumn<QString>("message");  // empty: written
        QTest::addColumn<bool>("sameFile");    // the written file is the old one, in place

        // With the folder read-only no temporary file can be made, so the writable file is
        // overwritten in place and keeps its inode.
        QTest::newRow("writable file, read-only folder")
            << false << "writable" << QString() << true;
        // With a writable folder the file is replaced whole, so its inode changes.
        QTest::newRow("writable file, writable folder") << true << "writable" << QString() << false;
        QTest::newRow("read-only file, writable folder") << true << "read-only"
                                                         << "The file is read-only." << true;
        QTest::newRow("read-only file, read-only folder") << false << "read-only"
                                                          << "The file is read-only." << true;
        // A new file needs a writable folder, so here it cannot be created at all.
        QTest::newRow("new file, read-only folder") << false << "none"
                                                    << "Permission denied" << false;
        QTest::newRow("FIFO, read-only folder") << false << "fifo"
                                                << "Not a regular file" << true;
        QTest::newRow("FIFO, writable folder") << true << "fifo"
                                               << "Not a regular file" << true;
    }
    void writingInAReadOnlyFolder() {
        QFETCH(bool, folderWritable);
        QFETCH(QString, existing);
        QFETCH(QString, message);
        QFETCH(bool, sameFile);
        if (runningAsRoot())
            QSKIP("Permission bits are not enforced for root");
        const QString in = script("a.ass");
        const QString folder = path("target");
        const QString out = path("target/a.srt");
        QVERIFY(QDir().mkpath(folder));
        // The old text is longer than kSrt, so a write in place that did not cut the file would
        // leave old bytes after the new ones.
        const QByteArray old = "old contents, longer than the new text will be, so that a write "
                               "in place that kept its tail would show";
        // before is filled only when an entry exists, and its inode tells a replaced file from one
        // written in place.
        struct stat before {};
        if (existing == "fifo") {
            QVERIFY(makeOddFile(OddFile::Fifo, out, {}));
        } else if (existing != "none") {
            writeBytes(out, old);
            if (existing == "read-only")
                QVERIFY(QFile::setPermissions(out, QFileDevice::ReadOwner));
        }
        if (existing != "none")
            QCOMPARE(::stat(QFile::encodeName(out).constData(), &before), 0);
        const QFileDevice::Permissions open =
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
        if (!folderWritable)
            QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        mPrompter->answers = {out};
        const Failure failure = failureOf([&] { run({in}); });
        // Write permission comes back before the checks, so cleanup can delete the folder.
        QVERIFY(QFile::setPermissions(folder, open));

        if (message.isEmpty()) {
            QVERIFY2(!failure.raised, qPrintable(failure.message));
            QCOMPARE(readBytes(out), kSrt);
        } else {
            QCOMPARE(failure.heading, kWriteHeading);
            QCOMPARE(failure.file, QDir::toNativeSeparators(out));
            QCOMPARE(failure.message, message);
            if (existing == "none")
                QVERIFY(!QFileInfo::exists(out));
            else if (existing != "fifo") // reading one would wait for a writer
                QCOMPARE(readBytes(out), old);
        }
        if (existing != "none") {
            struct stat after {};
            QCOMPARE(::stat(QFile::encodeName(out).constData(), &after), 0);
            // The inode is the same for writes in place and for refusals, and different for a
            // whole replacement.
            QCOMPARE(after.st_ino == before.st_ino, sameFile);
            // A FIFO must still be a FIFO afterwards, and nothing else may have become one.
            QCOMPARE(S_ISFIFO(after.st_mode), existing == "fifo");
        }
        // System is listed so that a FIFO shows. The folder must hold a.srt alone, with no
        // temporary file left.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::System | QDir::Hidden),
                 existing == "none" ? QStringList{} : QStringList{"a.srt"});
    }

    // A link is written through to the file it ends in, and that file's folder decides whether
    // it is written in place; the link stays a link. Not as root, as above.
    void writingThroughALink_data() {
        QTest::addColumn<bool>("linkFolderWritable");
        QTest::addColumn<bool>("targetFolderWritable");
        // The target's folder decides. The file is written in place when that folder is read-only,
        // even when the link's own folder is writable.
        QTest::newRow("from a writable folder into a read-only one") << true << false;
        QTest::newRow("from a read-only folder into a writable one") << false << true;
    }
    void writingThroughALink() {
        QFETCH(bool, linkFolderWritable);
        QFETCH(bool, targetFolderWritable);
        if (runningAsRoot())
            QSKIP("Permission bits are not enforced for root");
        const QString in = script("a.ass");
        const QString link = path("links/out.srt");
        const QString target = path("targets/target.srt");
        QVERIFY(QDir().mkpath(path("links")));
        QVERIFY(QDir().mkpath(path("targets")));
        writeBytes(target, "old contents\n");
        // The link path is relative to links, so it reaches targets/target.srt.
        QVERIFY(QFile::link("../targets/target.srt", link));
        struct stat before {};
        QCOMPARE(::stat(QFile::encodeName(target).constData(), &before), 0);
        const QFileDevice::Permissions readOnly = QFileDevice::ReadOwner | QFileDevice::ExeOwner;
        const QFileDevice::Permissions open = readOnly | QFileDevice::WriteOwner;
        QVERIFY(QFile::setPermissions(path("links"), linkFolderWritable ? open : readOnly));
        QVERIFY(QFile::setPermissions(path("targets"), targetFolderWritable ? open : readOnly));
        mPrompter->answers = {link};
        const Failure failure = failureOf([&] { run({in}); });
        // Both folders are made writable again before the checks, so cleanup can remove them.
        QVERIFY(QFile::setPermissions(path("links"), open));
        QVERIFY(QFile::setPermissions(path("targets"), open));

        QVERIFY2(!failure.raised, qPrintable(failure.message));
        QCOMPARE(readBytes(target), kSrt);
        QVERIFY(QFileInfo(link).isSymLink());
        struct stat after {};
        QCOMPARE(::stat(QFile::encodeName(target).constData(), &after), 0);
        // The inode stays the same exactly when the target's folder is read-only, that is when the
        // write went in place.
        QCOMPARE(after.st_ino == before.st_ino, !targetFolderWritable);
        // targets holds only target.srt, so no temporary file was left and the target kept its
        // name.
        QCOMPARE(QDir(path("targets")).entryList(QDir::Files | QDir::System | QDir::Hidden),
                 QStringList{"target.srt"});
    }

    // A write in place that fails part-way writes the old bytes back; when that fails too, the
    // report says so before what remains of the drop. It runs in a child process, whose limits
    // and failing disk end with it. Not as root, as above.
    void failedWriteInPlace_data() {
        QTest::addColumn<bool>("diskDies"); // else the file-size limit is reached
        QTest::addColumn<int>("oldSize");
        QTest::addColumn<int>("reason");
        QTest::addColumn<QString>("consequence");
        QTest::addColumn<bool>("restored");
        // This text is expected when the old contents could not be written back.
        const QString lost = QStringLiteral(
            "The old file was overwritten and could not be restored. The remaining script of "
            "this drop was not converted.");
        QTest::newRow("limit reached, old file restored")
            << false << 100 << EFBIG << QString(kOneRemains) << true;
        // Only what the new bytes overwrote goes back: the rest is under the limit too.
        QTest::newRow("limit reached, old file past the limit restored")
            << false << 8192 << EFBIG << QString(kOneRemains) << true;
        // With the disk failing, writing the old bytes back fails too, and the consequence gains a
        // sentence before the count.
        QTest::newRow("disk dies, old file lost") << true << 100 << EIO << lost << false;
    }
    void failedWriteInPlace() {
        QFETCH(bool, diskDies);
        QFETCH(int, oldSize);
        QFETCH(int, reason);
        QFETCH(QString, consequence);
        QFETCH(bool, restored);
        if (runningAsRoot())
            QSKIP("Permission bits are not enforced for root");
        // 4096 bytes is both the file-size limit and the amount given to FailingDisk. The output
        // of 200 cues, at about 50 bytes each, goes past it.
        constexpr rlim_t kLimit = 4096;
        QByteArray bigScript = "[Events]\n";
        for (int i = 0; i < 200; ++i)
            bigScript += "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,some text here\n";
        const QStringList in = {script("big.ass", bigScript), script("after.ass")};
        const QString folder = path("target");
        const QString out = path("target/big.srt");
        QVERIFY(QDir().mkpath(folder));
        const QByteArray old(oldSize, 'o');
        writeBytes(out, old);
        struct stat before {};
        QCOMPARE(::stat(QFile::encodeName(out).constData(), &before), 0);
        // With the folder read-only no temporary file can be made, so the write goes in place.
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        // after.srt is offered so that, if after.ass were asked, the check for its absence would
        // catch it.
        mPrompter->answers = {out, path("after.srt")};

        // The child sends what the report would say, one line each, and exits.
        int channel[2];
        QCOMPARE(::pipe(channel), 0);
        // The child takes on the limit or the failing disk, and both end when it exits, leaving
        // the parent's run untouched.
        const pid_t child = fork();
        if (child == 0) {
            ::close(channel[0]);
            // If the run ends without an exception, the child sends this text and the comparison
            // in the parent fails.
            QByteArray said = "nothing raised";
            {
                std::optional<FileSizeLimit> limit;
                std::optional<FailingDisk> disk;
                if (diskDies)
                    disk.emplace(kLimit);
                else
                    limit.emplace(kLimit);
                const Failure failure = failureOf([&] { run(in); });
                // When the file-size limit could not be set, the child reports "no limit", so a
                // write that was never limited cannot pass.
                if (limit && !limit->active())
                    said = "no limit";
                else if (failure.raised)
                    said = (failure.heading + '\n' + failure.file + '\n' + failure.message + '\n' +
                            failure.consequence)
                               .toUtf8();
            }
            // write may send fewer bytes than asked, so it loops until all are sent and stops on
            // an error.
            for (qsizetype done = 0; done < said.size();) {
                const ssize_t count =
                    ::write(channel[1], said.constData() + done, std::size_t(said.size() - done));
                if (count <= 0)
                    break;
                done += count;
            }
            // No exit handlers: they belong to the parent's test run.
            _exit(0);
        }
        ::close(channel[1]);
        QByteArray said;
        char chunk[4096];
        // The read ends at end of file. That comes once the child's write end is closed by its
        // exit, and the parent closed its own copy first.
        for (ssize_t count; (count = ::read(channel[0], chunk, sizeof chunk)) > 0;)
            said.append(chunk, count);
        ::close(channel[0]);
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner));
        // A crash or a nonzero exit in the child shows here.
        QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0, "the child did not finish");

        // The message is the system text for the expected errno: EFBIG when the size limit is
        // reached, EIO when the disk fails.
        QCOMPARE(QString::fromUtf8(said).split('\n'),
                 (QStringList{kWriteHeading, QDir::toNativeSeparators(out),
                              QString::fromLocal8Bit(std::strerror(reason)), consequence}));
        // Restored means the old contents byte for byte, including the 8192-byte case that lies
        // past the limit.
        QCOMPARE(readBytes(out) == old, restored);
        struct stat after {};
        QCOMPARE(::stat(QFile::encodeName(out).constData(), &after), 0);
        // The inode never changes, because the write went in place in the read-only folder.
        QCOMPARE(after.st_ino, before.st_ino);
        QVERIFY(!QFileInfo::exists(path("after.srt")));
    }

    // The wait cursor shows while the script is read and converted, and is gone before the Save
    // dialog and after a failure.
    void busyCursorWhileConverting_data() {
        QTest::addColumn<bool>("failRead");
        QTest::newRow("converted") << false;
        QTest::newRow("reading fails") << true;
    }
    void busyCursorWhileConverting() {
        QFETCH(bool, failRead);
        QByteArray bytes = kScript;
        // Padding to 123457 bytes gives the read buffer an unusual size, so an allocation of
        // exactly that size plus one is unlikely to be anything else.
        bytes.append(QByteArray(123457 - bytes.size(), '\n'));
        const QString in = script("busy.ass", bytes);
        int cursorAtPrompt = -1;
        // This prompt replaces the prompter's and records the override cursor shape at the prompt,
        // with -2 meaning none.
        ConversionRun::setSavePrompt([&](const QString&, const QString&, const QString&) {
            const QCursor* cursor = QGuiApplication::overrideCursor();
            cursorAtPrompt = cursor ? int(cursor->shape()) : -2;
            return std::optional<QString>(path("busy.srt"));
        });
        gCursorAtWatched = -1;
        gFailWatched = failRead;
        gWatchedSize = std::size_t(bytes.size()) + 1; // the read buffer and its terminator
        const Failure failure = failureOf([&] { run({in}); });
        // Watching ends right after the run, so no later allocation of that size is caught.
        gWatchedSize = 0;
        gFailWatched = false;

        // In both rows the read buffer was allocated under the wait cursor.
        QCOMPARE(gCursorAtWatched.load(), int(Qt::WaitCursor));
        // No override cursor is left once the run returns, whether it failed or not.
        QVERIFY(!QGuiApplication::overrideCursor());
        if (failRead) {
            QCOMPARE(failure.heading, kReadHeading);
            QCOMPARE(failure.message, QStringLiteral("Out of memory"));
            // The failed read ends the run before the prompt, so the prompt never ran and the
            // value stays -1.
            QCOMPARE(cursorAtPrompt, -1);
        } else {
            QVERIFY(!failure.raised);
            // The value -2 means there was no override cursor while the prompt was shown.
            QCOMPARE(cursorAtPrompt, -2);
            QCOMPARE(readBytes(path("busy.srt")), kSrt);
        }
    }

    void corpusScriptIsConverted() {
        // The test runs only when an environment variable names a folder of real scripts that
        // holds the expected file; otherwise it is skipped.
        const QString corpus = qEnvironmentVariable("OMBREL_CORPUS_DIR");
        const QString source = corpus + "/01-okaeri-xxxholic-04.ass";
        if (corpus.isEmpty() || !QFileInfo::exists(source))
            QSKIP("real scripts are not on this machine");
        const QString out = path("real.srt");
        mPrompter->answers = {out};
        run({source});
        const QByteArray srt = readBytes(out);
        // Only the outline of the output is checked: a first cue numbered 1, no carriage returns,
        // and a timing arrow.
        QVERIFY(srt.startsWith("1\n"));
        QVERIFY(!srt.contains('\r'));
        QVERIFY(srt.contains(" --> "));
    }
};

QTEST_MAIN(TestConversionRun)
#include "test_conversion_run.moc"
