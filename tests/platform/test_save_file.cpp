// Reading and writing files at the lowest level. The safe writer when the
// file-size limit (RLIMIT_FSIZE) is reached: by default the kernel kills a
// process that writes past it (SIGXFSZ); the app ignores that signal at
// start-up, and then such a write is an ordinary failed write: an IOException,
// the old file intact, the process alive. Reads that other systems refuse.

#include "platform/errors.h"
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

// Writes far more than the limit over a file holding kOld, in a child
// process with the given SIGXFSZ disposition. The child exits with 0 when the
// write raised IOException with the system's EFBIG text and left kOld in
// place, with 1 when it raised something else, 2 when it did not raise.
int writePastLimitInChild(const QString& path, void (*disposition)(int)) {
    const pid_t child = fork();
    if (child != 0) {
        int status = 0;
        waitpid(child, &status, 0);
        return status;
    }
    std::signal(SIGXFSZ, disposition);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &limit);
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

} // namespace

class TestSaveFile : public QObject {
    Q_OBJECT

private slots:
    void fileSizeLimit_data() {
        QTest::addColumn<bool>("ignored");
        QTest::newRow("SIGXFSZ ignored, as the app does") << true;
        QTest::newRow("default action") << false;
    }

    void fileSizeLimit() {
        QFETCH(bool, ignored);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("a.srt"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(kOld), kOld.size());
        }

        const int status = writePastLimitInChild(path, ignored ? SIG_IGN : SIG_DFL);
        if (ignored) {
            QVERIFY2(WIFEXITED(status), "the process was killed");
            QCOMPARE(WEXITSTATUS(status), 0);
        } else {
            // What the ignored signal prevents: the kernel ends the process.
            QVERIFY(WIFSIGNALED(status));
            QCOMPARE(WTERMSIG(status), SIGXFSZ);
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), kOld);
        if (ignored) {
            // No temporary file left beside the target.
            QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
                     QStringList{QStringLiteral("a.srt")});
        }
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
