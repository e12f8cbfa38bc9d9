#pragma once
// What the process does when a write reaches the file-size limit (RLIMIT_FSIZE).

// By default the kernel ends a process that writes past the limit (SIGXFSZ). After this call
// such a write fails with EFBIG instead and is reported like a full disk. The signal is caught
// by a handler that does nothing rather than ignored: an ignored signal stays ignored in every
// program the process starts (the browser among them), a caught one is reset by exec.
void keepRunningPastFileSizeLimit();
