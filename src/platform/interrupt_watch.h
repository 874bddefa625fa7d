#pragma once

// Catches a set of signals for its lifetime, so that a run can stop cleanly
// between frames instead of dying mid-file or, with SDL's own handlers, not
// stopping at all. The capture watches Ctrl-C (SIGINT) and SIGTERM; the saver
// also SIGHUP and SIGUSR1, with which screensaver hosts end or reset it. The
// previous handlers come back when it is destroyed. One at a time per
// process: a second throws std::logic_error while one lives.
//
// A noted signal must still end the program when the program cannot get to
// acting on it: a write into a pipe nobody reads blocks for ever, and the
// handlers restart it so that a frame being written finishes whole. So a
// signal left unanswered for STOP_GRACE ends the process then, as the run
// would have ended on it (see LateStop).

#include <chrono>
#include <csignal>
#include <initializer_list>
#include <optional>
#include <vector>

#include "platform/deadline.h"
#include "platform/sole_owner.h"

namespace ravelmoor {

inline constexpr std::initializer_list<int> CAPTURE_SIGNALS = {SIGINT, SIGTERM};
inline constexpr std::initializer_list<int> SAVER_SIGNALS = {SIGINT, SIGTERM, SIGHUP, SIGUSR1};

// Signals that reach the program before it knows what it runs would meet
// their default actions, which for SIGUSR1 and for a standalone saver are
// not the documented ends. hold_saver_signals(), first thing in main, keeps
// SAVER_SIGNALS pending instead; an InterruptWatch releases the signals it
// watches once its handlers are in place, and release_saver_signals() gives
// a mode that watches none their default actions back.
void hold_saver_signals();
void release_saver_signals();

// How long a noted signal may wait for the run to stop on it, by default.
inline constexpr std::chrono::milliseconds STOP_GRACE{800};

// The status with which a signal left unanswered for STOP_GRACE ends the
// process, unless it is one that dies of its default action
// (die_at_once_of): 0, or 128 + the signal's number, what a shell shows.
enum class LateStop { ExitZero, ExitWithSignalNumber };

class InterruptWatch {
  public:
    // `grace`: how long a noted signal may wait (STOP_GRACE; tests give
    // shorter ones).
    explicit InterruptWatch(std::initializer_list<int> signals = CAPTURE_SIGNALS,
                            LateStop late_stop = LateStop::ExitWithSignalNumber,
                            std::chrono::nanoseconds grace = STOP_GRACE);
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
    SoleOwner owner_;
    std::vector<Watched> watched_;
    // Armed by the signal handler when it notes a signal.
    std::optional<Deadline> late_stop_;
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
