// ombrel-convert-file INPUT OUTPUT
// Does with a script file what the app does: reads its bytes whole, decodes a
// UTF-16 script, converts, writes the SubRip text. For timing, peak memory and
// by-hand checks.

#include "conversion/srt.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace {

// macOS refuses read() and write() requests above INT_MAX.
constexpr std::size_t kLargestIO = std::size_t(1) << 30;

// One read() of at most kLargestIO bytes, tried again when a signal cuts it short.
ssize_t readSome(int fd, char* into, std::size_t room) {
    for (;;) {
        const ssize_t n = ::read(fd, into, std::min(room, kLargestIO));
        if (n >= 0 || errno != EINTR) {
            return n;
        }
    }
}

bool fail(const char* what, const char* path) {
    std::fprintf(stderr, "ombrel-convert-file: %s %s: %s\n", what, path, std::strerror(errno));
    return false;
}

// The file's bytes, whole, in memory backed by huge pages where the kernel
// gives them (fewer page faults for large scripts, as in the converter).
class FileBytes {
public:
    ~FileBytes() { std::free(m_data); }
    bool read(const char* path);
    std::string_view view() const { return {m_data, m_size}; }

private:
    bool reserve(std::size_t capacity);
    char* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

bool FileBytes::reserve(std::size_t capacity) {
    constexpr std::size_t kHuge = std::size_t(2) << 20;
    capacity = (capacity + kHuge - 1) / kHuge * kHuge;
    char* data = static_cast<char*>(std::aligned_alloc(kHuge, capacity));
    if (!data) {
        errno = ENOMEM;
        return false;
    }
#if defined(MADV_HUGEPAGE)
    ::madvise(data, capacity, MADV_HUGEPAGE);
#endif
    if (m_size > 0) {
        std::memcpy(data, m_data, m_size);
    }
    std::free(m_data);
    m_data = data;
    m_capacity = capacity;
    return true;
}

bool FileBytes::read(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return fail("cannot open", path);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !reserve(static_cast<std::size_t>(info.st_size) + 1)) {
        ::close(fd);
        return fail("cannot read", path);
    }
    for (;;) {
        // The file may have grown since fstat: read on until it ends.
        if (m_size == m_capacity && !reserve(2 * m_capacity)) {
            ::close(fd);
            return fail("cannot read", path);
        }
        const ssize_t n = readSome(fd, m_data + m_size, m_capacity - m_size);
        if (n < 0) {
            ::close(fd);
            return fail("cannot read", path);
        }
        if (n == 0) {
            break;
        }
        m_size += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return true;
}

// Whether the file starts with a UTF-16 byte-order mark.
bool startsWithUtf16Mark(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    unsigned char mark[2] = {};
    const bool utf16 = ::read(fd, mark, 2) == 2 && ((mark[0] == 0xFF && mark[1] == 0xFE) ||
                                                    (mark[0] == 0xFE && mark[1] == 0xFF));
    ::close(fd);
    return utf16;
}

// The file's bytes, whole, in a std::string, as the app reads a script.
bool readString(const char* path, std::string& out) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return fail("cannot open", path);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return fail("cannot read", path);
    }
    out.resize(static_cast<std::size_t>(info.st_size) + 1);
    std::size_t size = 0;
    for (;;) {
        if (size == out.size()) {
            out.resize(2 * size);
        }
        const ssize_t n = readSome(fd, out.data() + size, out.size() - size);
        if (n < 0) {
            ::close(fd);
            return fail("cannot read", path);
        }
        if (n == 0) {
            break;
        }
        size += static_cast<std::size_t>(n);
    }
    ::close(fd);
    out.resize(size);
    return true;
}

bool writeWhole(const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return fail("cannot create", path);
    }
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, std::min(text.size() - done, kLargestIO));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            ::close(fd);
            return fail("cannot write", path);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) {
        return fail("cannot write", path);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s INPUT OUTPUT\n", argv[0]);
        return 2;
    }
    std::string srt;
    if (startsWithUtf16Mark(argv[1])) {
        // As the app does: DecodeScript takes the bytes and lets them go
        // before the conversion starts.
        std::string bytes;
        if (!readString(argv[1], bytes)) {
            return 1;
        }
        srt = SRT::FromAss(SRT::DecodeScript(std::move(bytes)));
    } else {
        // DecodeScript would hand these bytes back unchanged: they are
        // converted where they were read.
        FileBytes bytes;
        if (!bytes.read(argv[1])) {
            return 1;
        }
        srt = SRT::FromAss(bytes.view());
    }
    return writeWhole(argv[2], srt) ? 0 : 1;
}
