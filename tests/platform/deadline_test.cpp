#include "platform/deadline.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>

#include "support/fork_child.h"

namespace ravelmoor {
namespace {

using namespace std::chrono_literals;

constexpr int HELD_TO_THE_END = 3;
// What a child that ran no deadline's action ends with.
constexpr int NOTHING_RAN = 4;

// Runs `body` in a child then held in a wait for a pipe nobody writes to, as
// a connect nobody answers holds a process, and returns the child's exit
// status.
template <typename Body>
int exit_status_of(Body body) {
    const pid_t child = testing_support::fork_child();
    if (child == 0) {
        int ends[2];
        if (pipe(ends) != 0) _exit(2);
        body();
        // Nothing ever arrives; a deadline that never runs out fails the
        // test after five seconds instead of holding it for ever.
        pollfd never{.fd = ends[0], .events = POLLIN, .revents = 0};
        [[maybe_unused]] const int ready = poll(&never, 1, 5000);
        _exit(HELD_TO_THE_END);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

void exit_with(const void* status) { _exit(*static_cast<const int*>(status)); }

// Lengths of a second and more take whole seconds beside the nanoseconds;
// a timer refuses 1e9 nanoseconds or more, and such a deadline would never
// run out.
TEST(DeadlineTest, DeadlineOfASecondOrMoreEndsAProcessHeldInASystemCall) {
    static constexpr int RAN_OUT = 7;
    const int status = exit_status_of([] {
        static const Deadline deadline(exit_with, &RAN_OUT);
        deadline.arm(1s);
    });
    EXPECT_EQ(status, RAN_OUT);

    const itimerspec setting = timer_setting(2500ms);
    EXPECT_EQ(setting.it_value.tv_sec, 2);
    EXPECT_EQ(setting.it_value.tv_nsec, 500'000'000);
    // Zero would disarm the timer: a limit already past still runs out.
    EXPECT_NE(timer_setting(0ns).it_value.tv_nsec, 0);
}

// Deadlines alive together each run their own action; one disarmed, or
// destroyed before it ran out, runs none.
TEST(DeadlineTest, EachDeadlineRunsItsOwnActionAndADisarmedOneNone) {
    static constexpr int FIRST = 8;
    static constexpr int SECOND = 9;
    EXPECT_EQ(exit_status_of([] {
                  static const Deadline first(exit_with, &FIRST);
                  static const Deadline second(exit_with, &SECOND);
                  first.arm(400ms);
                  second.arm(20ms);
              }),
              SECOND);
    EXPECT_EQ(exit_status_of([] {
                  static const Deadline first(exit_with, &FIRST);
                  static const Deadline second(exit_with, &SECOND);
                  first.arm(60ms);
                  second.arm(20ms);
                  second.disarm();
              }),
              FIRST);
    EXPECT_EQ(exit_status_of([] {
                  {
                      const Deadline gone(exit_with, &FIRST);
                      gone.arm(20ms);
                  }
                  static const Deadline last(exit_with, &SECOND);
                  last.arm(100ms);
              }),
              SECOND);
}

void change_alarm_mask(int how) {
    sigset_t alarm;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    sigprocmask(how, &alarm, nullptr);
}

// Waits for a SIGALRM held back by the mask to be pending.
void wait_until_alarm_pending() {
    sigset_t pending;
    do {
        sigpending(&pending);
    } while (sigismember(&pending, SIGALRM) == 0);
}

// A signal its timer queued before a deadline went can still arrive after
// (Linux before 6.13 delivers it, and on any kernel it may be on its way on
// another thread): it must not run the action of the deadline that took the
// slot since. The signal is taken as the kernel made it, and queued again
// once its deadline is gone.
TEST(DeadlineTest, LateSignalOfAGoneDeadlineRunsNothingOfTheOneInItsPlace) {
    static constexpr int GONE_RAN = 8;
    static constexpr int SUCCESSOR_RAN = 9;
    EXPECT_EQ(exit_status_of([] {
                  change_alarm_mask(SIG_BLOCK);
                  siginfo_t late{};
                  {
                      const Deadline gone(exit_with, &GONE_RAN);
                      gone.arm(std::chrono::nanoseconds(1));
                      sigset_t alarm;
                      sigemptyset(&alarm);
                      sigaddset(&alarm, SIGALRM);
                      if (sigwaitinfo(&alarm, &late) != SIGALRM) _exit(2);
                  }
                  static const Deadline successor(exit_with, &SUCCESSOR_RAN);
                  successor.arm(std::chrono::hours(1));
                  if (syscall(SYS_rt_sigqueueinfo, getpid(), SIGALRM, &late) != 0) _exit(2);
                  // Delivered before the mask's change returns.
                  change_alarm_mask(SIG_UNBLOCK);
                  _exit(NOTHING_RAN);
              }),
              NOTHING_RAN);
}

// SIGALRM from anything but a deadline's own timer (alarm(), an interval
// timer, someone's kill) carries no deadline's tag and runs no deadline's
// action.
TEST(DeadlineTest, AlarmFromElsewhereRunsNoDeadlinesAction) {
    static constexpr int RAN = 10;
    struct Case {
        const char* name;
        void (*send)();
    };
    const Case cases[] = {
        {"kill", [] { kill(getpid(), SIGALRM); }},
        {"interval timer",
         [] {
             itimerval soon{};
             soon.it_value.tv_usec = 1000;
             setitimer(ITIMER_REAL, &soon, nullptr);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        static void (*send)() = nullptr;
        send = c.send;
        EXPECT_EQ(exit_status_of([] {
                      static const Deadline alive(exit_with, &RAN);
                      alive.arm(std::chrono::hours(1));
                      change_alarm_mask(SIG_BLOCK);
                      send();
                      wait_until_alarm_pending();
                      change_alarm_mask(SIG_UNBLOCK);
                      _exit(NOTHING_RAN);
                  }),
                  NOTHING_RAN);
    }
}

// A deadline that could never run out would leave its caller waiting
// without limit; without a timer to be had (the user's share of queued
// signals spent) it is an error at once, saying so.
TEST(DeadlineTest, NoTimerToBeHadIsAnErrorAtOnce) {
    static constexpr int THREW = 11;
    static constexpr int NEVER_RAN = 12;
    EXPECT_EQ(exit_status_of([] {
                  const rlimit none{0, 0};
                  if (setrlimit(RLIMIT_SIGPENDING, &none) != 0) _exit(2);
                  try {
                      static const Deadline deadline(exit_with, &NEVER_RAN);
                      deadline.arm(std::chrono::nanoseconds(1));
                  } catch (const std::runtime_error& error) {
                      _exit(std::strstr(error.what(), "no timer") != nullptr ? THREW : 2);
                  }
              }),
              THREW);
}

}  // namespace
}  // namespace ravelmoor
