#include "platform/save_file.h"

#include "platform/errors.h"
#include "platform/read_file.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace {

// macOS refuses write() requests above INT_MAX.
constexpr std::size_t kLargestWrite = std::size_t(1) << 30;

[[noreturn]] void raiseSystemError(int error) {
    throw IOException(qt_error_string(error).toStdString(), error);
}

// Where a save to path ends up: its links followed one by one, as QSaveFile follows them.
QString resolvedTarget(const QString& path) {
    QFileInfo info(path);
    for (int depth = 0; depth < 128 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    if (info.isSymLink())
        raiseSystemError(ELOOP);
    return info.filePath();
}

// Writes all of bytes from the file's start; answers 0 or the error that stopped it. written
// counts the bytes that reached the file either way.
int writeFromStart(int fd, QByteArrayView bytes, std::size_t& written) {
    const auto size = static_cast<std::size_t>(bytes.size());
    for (written = 0; written < size;) {
        const ssize_t count =
            ::pwrite(fd, bytes.data() + written, std::min(size - written, kLargestWrite),
                     static_cast<off_t>(written));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return errno;
        if (count == 0)
            return EIO;
        written += static_cast<std::size_t>(count);
    }
    return 0;
}

// Cuts the file to size and syncs it; answers 0 or the error that stopped it.
int finish(int fd, std::size_t size) {
    if (::ftruncate(fd, static_cast<off_t>(size)) != 0)
        return errno;
    // Some file systems report a failed write only here. Not all of them can sync.
    if (::fsync(fd) != 0 && errno != EINVAL)
        return errno;
    return 0;
}

} // namespace

namespace SaveFileDetail {

void writeInPlace(const QString& path, const struct stat& checked, QByteArrayView bytes) {
    const char* const changed = "The file changed while it was being saved.";
    // A link or a FIFO put there since the check can neither redirect nor hold the open.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && errno == ELOOP)
        throw IOException(changed);
    if (fd < 0)
        raiseSystemError(errno);
    const FileDescriptor file(fd);
    struct stat opened {};
    if (::fstat(file.get(), &opened) != 0)
        raiseSystemError(errno);
    if (!S_ISREG(opened.st_mode) || opened.st_dev != checked.st_dev ||
        opened.st_ino != checked.st_ino)
        throw IOException(changed);
    clearNonBlocking(file.get());

    // Nothing else can bring the old file back should the new bytes fail part-way.
    QByteArray old(static_cast<qsizetype>(opened.st_size), Qt::Uninitialized);
    old.truncate(static_cast<qsizetype>(
        readUpTo(file.get(), old.data(), static_cast<std::size_t>(old.size()))));
    char tail[4096];
    for (std::size_t count; (count = readUpTo(file.get(), tail, sizeof tail)) > 0;)
        old.append(tail, static_cast<qsizetype>(count));

    std::size_t written = 0;
    int error = writeFromStart(file.get(), bytes, written);
    // Once all is written, a failure may have cut the old bytes past the new end too.
    std::size_t damaged = written;
    if (error == 0) {
        damaged = static_cast<std::size_t>(old.size());
        error = finish(file.get(), static_cast<std::size_t>(bytes.size()));
    }
    if (error == 0)
        return;
    IOException failure(qt_error_string(error).toStdString(), error);
    // Only what the new bytes reached goes back: past a size limit they ran into, the old bytes
    // are untouched, and writing them again would only fail.
    std::size_t rewritten = 0;
    const QByteArrayView lost(old.constData(),
                              static_cast<qsizetype>(std::min(damaged, std::size_t(old.size()))));
    if (writeFromStart(file.get(), lost, rewritten) != 0 ||
        finish(file.get(), static_cast<std::size_t>(old.size())) != 0)
        failure.Consequence = "The old file was overwritten and could not be restored.";
    throw failure;
}

} // namespace SaveFileDetail

void writeFileSafely(const QString& path, QByteArrayView bytes, InPlace inPlace) {
    const QString target = resolvedTarget(path);
    struct stat checked {};
    const bool exists = ::lstat(QFile::encodeName(target).constData(), &checked) == 0;
    if (!exists && errno != ENOENT)
        raiseSystemError(errno);
    if (exists && S_ISDIR(checked.st_mode))
        throw IOException("Is a folder");
    // A FIFO would hold the open for good, and renaming over it or a device is no save.
    if (exists && !S_ISREG(checked.st_mode))
        throw IOException("Not a regular file");
    // Only where the temporary file cannot be made: anywhere else a failed write must leave
    // the old file whole.
    if (exists && inPlace == InPlace::WhenFolderIsReadOnly &&
        !QFileInfo(QFileInfo(target).absolutePath()).isWritable()) {
        SaveFileDetail::writeInPlace(target, checked, bytes);
        return;
    }

    QSaveFile file(target);
    // Unbuffered, so that every short or failed write shows here: commit() does
    // not notice a failure while flushing its own buffer and would put a
    // truncated file in place.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw IOException(file.errorString().toStdString());
    for (qsizetype written = 0; written < bytes.size();) {
        const qint64 count =
            file.write(bytes.data() + written,
                       std::min(bytes.size() - written, static_cast<qsizetype>(kLargestWrite)));
        if (count <= 0)
            throw IOException(file.errorString().toStdString()); // not committed: target kept
        written += count;
    }
    if (!file.commit())
        throw IOException(file.errorString().toStdString());
}
