// The safe writer when the file-size limit (RLIMIT_FSIZE) is reached. By
// default the kernel kills a process that writes past it (SIGXFSZ); the app
// catches that signal at start-up, and then such a write is an ordinary
// failed write: an IOException, the old file intact, the process alive. A
// program the app starts gets the default back.

#include "platform/errors.h"
#include "platform/file_size_signal.h"
#include "platform/save_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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
};

QTEST_GUILESS_MAIN(TestSaveFile)
#include "test_save_file.moc"
