#pragma once
// System calls that fail as they do on other systems, for as long as an object lives. Link
// ombrel_test_io_faults to a test to get them: it replaces read() in the whole test process
// (it behaves as usual while no object lives).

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

} // namespace TestSupport
