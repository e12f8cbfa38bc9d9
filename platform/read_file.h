#pragma once
// Reading through a file descriptor in a way that works on every system we build for.

#include <unistd.h>

#include <cstddef>

// Reads into [into, into + capacity) until it is full or the file ends, and answers how many
// bytes came. No single read() asks for more than 1 GiB: macOS refuses requests above INT_MAX.
// Throws IOException with the system's reason.
std::size_t readUpTo(int fd, char* into, std::size_t capacity);

// Makes reads on fd block again. Files are opened non-blocking so that a FIFO cannot hold the
// open; once the descriptor shows a regular file the flag must go, as some network and FUSE
// file systems answer EAGAIN to a non-blocking read of one. Throws IOException.
void clearNonBlocking(int fd);

// Closes the descriptor it is given when it goes, also when an exception passes.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : mFd(fd) {}
    ~FileDescriptor() { ::close(mFd); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return mFd; }

private:
    int mFd;
};
