#pragma once
// Reading through a file descriptor in a way that works on every system we build for.

#include <cstddef>

// Reads into [into, into + capacity) until it is full or the file ends, and answers how many
// bytes came. No single read() asks for more than 1 GiB: macOS refuses requests above INT_MAX.
// Throws IOException with the system's reason.
std::size_t readUpTo(int fd, char* into, std::size_t capacity);

// Makes reads on fd block again. Files are opened non-blocking so that a FIFO cannot hold the
// open; once the descriptor shows a regular file the flag must go, as some network and FUSE
// file systems answer EAGAIN to a non-blocking read of one. Throws IOException.
void clearNonBlocking(int fd);
