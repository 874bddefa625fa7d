#pragma once

// Catches a set of signals for its lifetime, so that a run can stop cleanly
// between frames instead of dying mid-file or, with SDL's own handlers, not
// stopping at all. The capture watches Ctrl-C (SIGINT) and SIGTERM; the saver
// also SIGHUP and SIGUSR1, with which screensaver hosts end or reset it. The
// previous handlers come back when it is destroyed. One at a time per process.

#include <csignal>
#include <initializer_list>
#include <vector>

namespace ravelmoor {

inline constexpr std::initializer_list<int> CAPTURE_SIGNALS = {SIGINT, SIGTERM};
inline constexpr std::initializer_list<int> SAVER_SIGNALS = {SIGINT, SIGTERM, SIGHUP, SIGUSR1};

class InterruptWatch {
  public:
    explicit InterruptWatch(std::initializer_list<int> signals = CAPTURE_SIGNALS);
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

    // The number of the first signal caught, or 0.
    int caught() const;

    // While a long step runs that cannot look at caught() (building a scene
    // takes a second at full HD), a signal ends the process at once with
    // `status` instead of being noted; there is nothing half-written to
    // lose then. note_only() goes back to noting.
    void exit_at_once(int status);
    void note_only();

    // From now on, the signals among `signals` that end the process at once
    // end it by their default action (die_of_signal) instead of with the
    // status exit_at_once() was given.
    void die_at_once_of(std::initializer_list<int> signals);

  private:
    struct Watched {
        int signal;
        struct sigaction previous;
    };
    std::vector<Watched> watched_;
};

// While it lives, a signal the watch catches ends the process at once
// (InterruptWatch::exit_at_once with `status`); when it goes, signals are
// noted again, however the step it guards ends.
//
//   {
//       const EndAtOnce building(interrupts, 0);
//       scene = std::make_unique<Scene>(w, h, painting);
//   }
class EndAtOnce {
  public:
    EndAtOnce(InterruptWatch& watch, int status) : watch_(watch) { watch_.exit_at_once(status); }
    ~EndAtOnce() { watch_.note_only(); }
    EndAtOnce(const EndAtOnce&) = delete;
    EndAtOnce& operator=(const EndAtOnce&) = delete;

  private:
    InterruptWatch& watch_;
};

}  // namespace ravelmoor
