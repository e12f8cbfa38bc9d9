/*
 * Implements the descriptor reads and the flag change; both turn a failed system call into an
 * IOException that carries errno and its system text.
 */
#include "platform/read_file.h"

#include "platform/errors.h"

#include <QString>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::size_t kLargestRead = std::size_t(1) << 30;

[[noreturn]] void raiseSystemError(int error) {
    throw IOException(qt_error_string(error).toStdString(), error);
}

} // namespace

std::size_t readUpTo(int fd, char* into, std::size_t capacity) {
    std::size_t filled = 0;
    while (filled < capacity) {
        const ssize_t count = ::read(fd, into + filled, std::min(capacity - filled, kLargestRead));
        if (count < 0) {
            // A signal that interrupts read() is retried, not reported.
            if (errno == EINTR)
                continue;
            raiseSystemError(errno);
        }
        // Zero means end of file: the count so far is returned, possibly less than capacity.
        if (count == 0)
            break;
        filled += static_cast<std::size_t>(count);
    }
    return filled;
}

void clearNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0)
        raiseSystemError(errno);
}
