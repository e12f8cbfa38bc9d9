#pragma once
// Caps the size of any file this process writes, root included, for as long as it lives: a
// write past the cap fails with EFBIG (SIGXFSZ is ignored meanwhile), as on a full disk.
// Nothing may be logged to a file while it is in force.

#include <sys/resource.h>

namespace TestSupport {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // Whether the cap took effect.
    bool active() const { return mActive; }

private:
    rlimit mPrevious{};
    void (*mPreviousHandler)(int) = nullptr;
    bool mActive = false;
};

} // namespace TestSupport
