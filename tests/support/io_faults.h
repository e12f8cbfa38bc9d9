#pragma once
// System calls that fail as they do on other systems or on failing disks, for as long as an
// object lives. Link ombrel_test_io_faults to a test to get them: it replaces read(), write()
// and pwrite() in the whole test process (they behave as usual while no object lives).

#include <cstddef>

namespace TestSupport {

// read() as on systems these tests do not run on: as on macOS, a request above INT_MAX fails
// with EINVAL; as on some network and FUSE file systems, a regular file opened non-blocking
// answers EAGAIN.
class StrictReads {
public:
    StrictReads();
    ~StrictReads();
    StrictReads(const StrictReads&) = delete;
    StrictReads& operator=(const StrictReads&) = delete;
};

// Writes to regular files as on a disk that dies: the first bytes bytes are written, every
// write after them fails with EIO.
class FailingDisk {
public:
    explicit FailingDisk(std::size_t bytes);
    ~FailingDisk();
    FailingDisk(const FailingDisk&) = delete;
    FailingDisk& operator=(const FailingDisk&) = delete;
};

} // namespace TestSupport
