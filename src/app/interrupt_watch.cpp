#include "app/interrupt_watch.h"

#include <cassert>

namespace ravelmoor {

namespace {

// A signal handler can only reach static storage; this cell is written by
// the handler and read between frames, nothing else.
volatile std::sig_atomic_t caught_signal = 0;

void note_signal(int signal) {
    if (caught_signal == 0) caught_signal = signal;
}

}  // namespace

InterruptWatch::InterruptWatch(std::initializer_list<int> signals) {
    caught_signal = 0;
    struct sigaction action {};
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    // Restarted system calls let a frame being written finish whole.
    action.sa_flags = SA_RESTART;
    for (const int signal : signals) {
        Watched watched{signal, {}};
        [[maybe_unused]] const int installed = sigaction(signal, &action, &watched.previous);
        assert(installed == 0);
        watched_.push_back(watched);
    }
}

InterruptWatch::~InterruptWatch() {
    for (const Watched& watched : watched_) sigaction(watched.signal, &watched.previous, nullptr);
}

int InterruptWatch::caught() const { return caught_signal; }

}  // namespace ravelmoor
