#include "platform/signal_death.h"

#include <unistd.h>

namespace ravelmoor {

bool is_host_stop_signal(int signal) {
    for (const int stop : HOST_STOP_SIGNALS) {
        if (signal == stop) return true;
    }
    return false;
}

void die_of_signal(int signal) {
    // Only async-signal-safe calls: this also runs inside a handler, where
    // the signal is blocked until the handler returns.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal);
    sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
    raise(signal);
    _exit(128 + signal);
}

}  // namespace ravelmoor
