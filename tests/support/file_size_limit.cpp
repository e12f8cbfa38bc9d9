/*
 * Ignores SIGXFSZ and lowers only the soft file-size limit; the destructor restores the handler in
 * every case.
 */
#include "tests/support/file_size_limit.h"

#include <csignal>

namespace TestSupport {

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
    mPreviousHandler = std::signal(SIGXFSZ, SIG_IGN);
    if (getrlimit(RLIMIT_FSIZE, &mPrevious) != 0)
        return;
    rlimit limit = mPrevious;
    limit.rlim_cur = bytes;
    mActive = setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FileSizeLimit::~FileSizeLimit() {
    // Restoring only after a successful setrlimit keeps a failed getrlimit from writing the
    // zero-initialised mPrevious back as the limit.
    if (mActive)
        setrlimit(RLIMIT_FSIZE, &mPrevious);
    std::signal(SIGXFSZ, mPreviousHandler);
}

} // namespace TestSupport
