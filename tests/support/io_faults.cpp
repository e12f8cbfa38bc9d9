/*
 * Overrides read(), write(), pwrite() and pwrite64() for the whole process and forwards each to
 * the next definition that dlsym(RTLD_NEXT) finds. Three atomics hold the state the overrides
 * share. One is a count of live StrictReads objects, and read() fails only while it is above zero.
 * The other two are a failing-disk flag and the bytes the disk still accepts, both set by
 * FailingDisk. While no such object lives, every override passes its arguments through unchanged.
 */
#include "tests/support/io_faults.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace {

// A count rather than a flag, so with nested StrictReads objects the faults stop only when the
// last one is destroyed.
std::atomic<int> gStrictReads{0};
std::atomic<bool> gDiskFailing{false};
std::atomic<std::size_t> gDiskBytesLeft{0};

template <typename Function> Function systemFunction(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

using ReadFunction = ssize_t (*)(int, void*, size_t);
using WriteFunction = ssize_t (*)(int, const void*, size_t);
using PwriteFunction = ssize_t (*)(int, const void*, size_t, off_t);

ReadFunction systemRead() {
    // The function-local static runs dlsym once; later calls reuse the pointer.
    static const auto real = systemFunction<ReadFunction>("read");
    return real;
}

WriteFunction systemWrite() {
    static const auto real = systemFunction<WriteFunction>("write");
    return real;
}

PwriteFunction systemPwrite() {
    static const auto real = systemFunction<PwriteFunction>("pwrite");
    return real;
}

bool regularFile(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

bool nonBlockingRegularFile(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && (flags & O_NONBLOCK) && regularFile(fd);
}

// Hands a write of count bytes on to send(n), cut to what the dying disk still takes; pipes and
// terminals are no disk.
template <typename Send> ssize_t onTheDisk(int fd, size_t count, Send send) {
    if (!gDiskFailing.load() || !regularFile(fd))
        return send(count);
    const std::size_t left = gDiskBytesLeft.load();
    // A zero-byte write still reaches the system call after the budget is spent; only a request
    // for bytes fails with EIO.
    if (left == 0 && count > 0) {
        errno = EIO;
        return -1;
    }
    // With 10 bytes left, a 4096-byte write passes on 10; if all 10 are written, the budget drops
    // to 0 and the next write fails.
    const ssize_t written = send(std::min(count, left));
    if (written > 0)
        gDiskBytesLeft -= std::min(std::size_t(written), left);
    return written;
}

} // namespace

// Found before the C library's: everything in the process, Qt included, calls these.
extern "C" ssize_t read(int fd, void* into, size_t count) {
    if (gStrictReads.load() > 0) {
        if (count > size_t(INT_MAX)) {
            errno = EINVAL;
            return -1;
        }
        if (nonBlockingRegularFile(fd)) {
            errno = EAGAIN;
            return -1;
        }
    }
    return systemRead()(fd, into, count);
}

extern "C" ssize_t write(int fd, const void* from, size_t count) {
    return onTheDisk(fd, count, [&](size_t n) { return systemWrite()(fd, from, n); });
}

extern "C" ssize_t pwrite(int fd, const void* from, size_t count, off_t offset) {
    return onTheDisk(fd, count, [&](size_t n) { return systemPwrite()(fd, from, n, offset); });
}

extern "C" ssize_t pwrite64(int fd, const void* from, size_t count, off_t offset) {
    // Forwards to the pwrite override above, so both names draw on the same disk budget.
    return pwrite(fd, from, count, offset);
}

namespace TestSupport {

// The system's functions are looked up now, not from inside some later call.
StrictReads::StrictReads() {
    systemRead();
    ++gStrictReads;
}

StrictReads::~StrictReads() {
    --gStrictReads;
}

FailingDisk::FailingDisk(std::size_t bytes) {
    systemWrite();
    systemPwrite();
    gDiskBytesLeft = bytes;
    gDiskFailing = true;
}

FailingDisk::~FailingDisk() {
    gDiskFailing = false;
}

} // namespace TestSupport
