// Reading and writing files at the lowest level. The safe writer when the
// file-size limit (RLIMIT_FSIZE) is reached: by default the kernel kills a
// process that writes past it (SIGXFSZ); the app catches that signal at
// start-up, and then such a write is an ordinary failed write: an IOException,
// the old file intact, the process alive; a program the app starts gets the
// default back. The write in place, only ever over the file that was checked.
// Reads that other systems refuse.

#include "platform/errors.h"
#include "platform/file_size_signal.h"
#include "platform/read_file.h"
#include "platform/save_file.h"
#include "tests/support/io_faults.h"
#include "tests/support/test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace TestSupport;

namespace {

const QByteArray kOld = "old contents\n";

// In a child process: files may grow to 4 KiB, and no core file is written.
void limitFileSize() {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &limit);
    getrlimit(RLIMIT_CORE, &limit);
    limit.rlim_cur = 0;
    setrlimit(RLIMIT_CORE, &limit);
}

int waitFor(pid_t child) {
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

// Writes far more than the limit over a file holding kOld, in a child
// process with SIGXFSZ handled as the app does or left at its default. The
// child exits with 0 when the write raised IOException with the system's EFBIG
// text and left kOld in place, with 1 when it raised something else, 2 when it
// did not raise.
int writePastLimitInChild(const QString& path, bool asTheAppDoes) {
    const pid_t child = fork();
    if (child != 0)
        return waitFor(child);
    if (asTheAppDoes)
        keepRunningPastFileSizeLimit();
    else
        std::signal(SIGXFSZ, SIG_DFL);
    limitFileSize();
    int code = 2;
    try {
        writeFileSafely(path, QByteArray(64 * 1024, 'x'));
    } catch (const IOException& error) {
        QFile file(path);
        const bool kept = file.open(QIODevice::ReadOnly) && file.readAll() == kOld;
        code = kept && error.Message == std::strerror(EFBIG) ? 0 : 1;
    } catch (...) {
        code = 1;
    }
    // No exit handlers: they belong to the parent's test run.
    _exit(code);
}

// A program started by a child that handles SIGXFSZ as the app does (the
// browser, say) writes far more than the limit to path. Returns the status
// it ends with; 127 when it could not be started.
int programWritesPastLimit(const QByteArray& path) {
    const pid_t child = fork();
    if (child != 0)
        return waitFor(child);
    keepRunningPastFileSizeLimit();
    limitFileSize();
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0)
        _exit(127);
    execlp("head", "head", "-c", "65536", "/dev/zero", static_cast<char*>(nullptr));
    _exit(127);
}

} // namespace

class TestSaveFile : public QObject {
    Q_OBJECT

private slots:
    void fileSizeLimit_data() {
        QTest::addColumn<bool>("caught");
        QTest::newRow("SIGXFSZ caught, as the app does") << true;
        QTest::newRow("default action") << false;
    }

    void fileSizeLimit() {
        QFETCH(bool, caught);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("a.srt"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(kOld), kOld.size());
        }

        const int status = writePastLimitInChild(path, caught);
        if (caught) {
            QVERIFY2(WIFEXITED(status), "the process was killed");
            QCOMPARE(WEXITSTATUS(status), 0);
        } else {
            // What the caught signal prevents: the kernel ends the process.
            QVERIFY(WIFSIGNALED(status));
            QCOMPARE(WTERMSIG(status), SIGXFSZ);
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), kOld);
        if (caught) {
            // No temporary file left beside the target.
            QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
                     QStringList{QStringLiteral("a.srt")});
        }
    }

    // The signal is caught, not ignored: an ignored one would stay ignored in
    // every program the app starts, which would then go on past the limit
    // where they expect to be stopped.
    void startedProgramsGetTheDefault() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const int status =
            programWritesPastLimit(QFile::encodeName(folder.filePath(QStringLiteral("out"))));
        QVERIFY2(!WIFEXITED(status) || WEXITSTATUS(status) != 127, "head could not be started");
        QVERIFY2(WIFSIGNALED(status), "the program ran on past the limit");
        QCOMPARE(WTERMSIG(status), SIGXFSZ);
    }

    // The file written in place is the one that was checked: whatever took its place since is
    // refused and left as it is, and a FIFO cannot hold the open.
    void writeInPlaceOnlyOverTheCheckedFile_data() {
        QTest::addColumn<QString>("swap"); // what stands at the path when the write comes
        QTest::newRow("still the checked file") << QString();
        QTest::newRow("another file renamed over it") << QStringLiteral("file");
        // Even one that ends in the checked file: the write never follows a link there.
        QTest::newRow("a link to the checked file, moved away") << QStringLiteral("link");
        QTest::newRow("a FIFO") << QStringLiteral("fifo");
    }
    void writeInPlaceOnlyOverTheCheckedFile() {
        QFETCH(QString, swap);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("a.srt"));
        const QString other = folder.filePath(QStringLiteral("other.srt"));
        const QString moved = folder.filePath(QStringLiteral("moved.srt"));
        const QByteArray otherBytes = "another file\n";
        writeBytes(path, kOld);
        writeBytes(other, otherBytes);
        struct stat checked {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &checked), 0);
        if (swap == QLatin1String("file")) {
            QVERIFY(QFile::copy(other, path + QStringLiteral(".new")));
            QCOMPARE(::rename(QFile::encodeName(path + QStringLiteral(".new")).constData(),
                              QFile::encodeName(path).constData()),
                     0);
        } else if (swap == QLatin1String("link")) {
            QVERIFY(QFile::rename(path, moved));
            QVERIFY(QFile::link(moved, path));
        } else if (swap == QLatin1String("fifo")) {
            QVERIFY(QFile::remove(path));
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        }

        const QByteArray written = "new contents\n";
        QString message;
        try {
            SaveFileDetail::writeInPlace(path, checked, written);
        } catch (const IOException& error) {
            message = QString::fromStdString(error.Message);
        }
        QCOMPARE(readBytes(other), otherBytes);
        if (swap.isEmpty()) {
            QCOMPARE(message, QString());
            QCOMPARE(readBytes(path), written);
            return;
        }
        QCOMPARE(message, QStringLiteral("The file changed while it was being saved."));
        if (swap == QLatin1String("file"))
            QCOMPARE(readBytes(path), otherBytes);
        if (swap == QLatin1String("link"))
            QCOMPARE(readBytes(moved), kOld);
        QCOMPARE(QFileInfo(path).isSymLink(), swap == QLatin1String("link"));
        struct stat now {};
        QCOMPARE(::lstat(QFile::encodeName(path).constData(), &now), 0);
        QCOMPARE(S_ISFIFO(now.st_mode), swap == QLatin1String("fifo"));
    }

    // However large the room, no single read() asks for more than macOS takes (INT_MAX).
    void readUpToAsksForNoMoreThanMacOSTakes() {
        const std::size_t room = std::size_t(3) << 30;
        void* buffer = ::mmap(nullptr, room, PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (buffer == MAP_FAILED)
            QSKIP("3 GiB of address space are not to be had here");
        const auto unmap = qScopeGuard([&] { ::munmap(buffer, room); });
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("a.ass"));
        const QByteArray bytes = "[Events]\n";
        writeBytes(path, bytes);
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        const auto close = qScopeGuard([&] { ::close(fd); });

        std::size_t count = 0;
        QString message;
        try {
            const StrictReads strict;
            count = readUpTo(fd, static_cast<char*>(buffer), room);
        } catch (const IOException& error) {
            message = QString::fromStdString(error.Message);
        }
        QCOMPARE(message, QString());
        QCOMPARE(QByteArray(static_cast<const char*>(buffer), qsizetype(count)), bytes);
    }
};

QTEST_GUILESS_MAIN(TestSaveFile)
#include "test_save_file.moc"
