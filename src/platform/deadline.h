#pragma once

// The one way the program keeps a deadline: a timer on the monotonic clock
// that, when it runs out, runs an action from a signal handler (SIGALRM).
// The handler interrupts whatever the program is held in, a connect that is
// never answered or a write nobody reads, so no thread has to wait beside
// it. The action runs in that handler: it may only call what is safe there
// (write, _exit) and normally ends the process.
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
    Deadline(Action action, const void* context);
    ~Deadline();
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

    // Runs out `limit` from now, of any length; arming again starts afresh.
    // Safe in a signal handler.
    void arm(std::chrono::nanoseconds limit) const;
    void disarm() const;
    // Without a timer to spare (none left for this user, or a table of
    // deadlines full) a deadline never runs out; the rest works as before.
    bool available() const { return slot_ >= 0; }

  private:
    int slot_ = -1;
    timer_t timer_{};
};

// The timer's setting for `limit`: whole seconds, and the nanoseconds below
// a second, which is all a timer takes in tv_nsec.
itimerspec timer_setting(std::chrono::nanoseconds limit);

}  // namespace ravelmoor
