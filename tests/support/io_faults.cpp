#include "tests/support/io_faults.h"

#include <atomic>
#include <cerrno>
#include <climits>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace {

std::atomic<int> gStrictReads{0};

template <typename Function> Function systemFunction(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

using ReadFunction = ssize_t (*)(int, void*, size_t);

ReadFunction systemRead() {
    static const auto real = systemFunction<ReadFunction>("read");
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

} // namespace

// Found before the C library's: everything in the process, Qt included, reads through here.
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

namespace TestSupport {

// The system's functions are looked up now, not from inside some later call.
StrictReads::StrictReads() {
    systemRead();
    ++gStrictReads;
}

StrictReads::~StrictReads() {
    --gStrictReads;
}

} // namespace TestSupport
