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

InterruptWatch::InterruptWatch() {
    caught_signal = 0;
    struct sigaction action {};
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    // Restarted system calls let a frame being written finish whole.
    action.sa_flags = SA_RESTART;
    [[maybe_unused]] const int interrupt = sigaction(SIGINT, &action, &previous_interrupt_);
    [[maybe_unused]] const int terminate = sigaction(SIGTERM, &action, &previous_terminate_);
    assert(interrupt == 0 && terminate == 0);
}

InterruptWatch::~InterruptWatch() {
    sigaction(SIGINT, &previous_interrupt_, nullptr);
    sigaction(SIGTERM, &previous_terminate_, nullptr);
}

int InterruptWatch::caught() const { return caught_signal; }

}  // namespace ravelmoor
