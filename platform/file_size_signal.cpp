/*
 * Installs an empty SIGXFSZ handler where the platform defines that signal; elsewhere the call
 * does nothing.
 */
#include "platform/file_size_signal.h"

#include <signal.h>

namespace {

void onFileSizeSignal(int) {}

} // namespace

void keepRunningPastFileSizeLimit() {
#if defined(SIGXFSZ)
    struct sigaction action {};
    action.sa_handler = onFileSizeSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGXFSZ, &action, nullptr);
#endif
}
