#include "platform/deadline.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "support/fork_child.h"

namespace ravelmoor {
namespace {

using namespace std::chrono_literals;

constexpr int HELD_TO_THE_END = 3;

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

}  // namespace
}  // namespace ravelmoor
