#pragma once

// The one way the program keeps a deadline: a timer on the monotonic clock
// that, when it runs out, runs an action from a signal handler (SIGALRM).
// The handler interrupts whatever the program is held in, a connect that is
// never answered or a write nobody reads, so no thread has to wait beside
// it. The action runs in that handler: it may only call what is safe there
// (write, _exit) and normally ends the process. Only this deadline's own
// timer runs it: a signal its timer queued before the deadline went, a
// SIGALRM from alarm() or kill, run nothing.
//
// Lengths are the caller's: the program's are constants, its tests give short
// ones.
//
//   Deadline deadline(give_up, &message);
//   deadline.arm(std::chrono::seconds(5));
//   connect();           // held for ever by a server that never answers
//   deadline.disarm();

#include <time.h>

#include <chrono>

namespace ravelmoor {

class Deadline {
  public:
    using Action = void (*)(const void* context);

    // A deadline that runs `action(context)` when it runs out; not armed yet.
    // Throws std::runtime_error when no timer can be had (none left for this
    // user, or every slot of the process's table taken): a deadline that
    // could never run out would leave its caller waiting without limit.
    Deadline(Action action, const void* context);
    ~Deadline();
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

    // Runs out `limit` from now, of any length; arming again starts afresh.
    // Safe in a signal handler.
    void arm(std::chrono::nanoseconds limit) const;
    void disarm() const;

  private:
    int slot_ = 0;
    timer_t timer_{};
};

// The timer's setting for `limit`: whole seconds, and the nanoseconds below
// a second, which is all a timer takes in tv_nsec.
itimerspec timer_setting(std::chrono::nanoseconds limit);

}  // namespace ravelmoor
