#pragma once

// Catches Ctrl-C (SIGINT) and SIGTERM for its lifetime, so that a long
// capture can stop cleanly between frames instead of dying mid-file or, with
// SDL's own handlers, not stopping at all. The previous handlers come back
// when it is destroyed. One at a time per process.

#include <csignal>

namespace ravelmoor {

class InterruptWatch {
  public:
    InterruptWatch();
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

    // The number of the first signal caught, or 0.
    int caught() const;

  private:
    struct sigaction previous_interrupt_ {};
    struct sigaction previous_terminate_ {};
};

}  // namespace ravelmoor
