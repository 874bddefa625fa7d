#include "platform/interrupt_watch.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

#include "platform/signal_death.h"
#include "support/fork_child.h"

namespace ravelmoor {
namespace {

constexpr int NO_SIGNAL_CAUGHT = 3;

// Runs `body` in a child process and returns its wait status.
template <typename Body>
int in_child(Body body) {
    const pid_t child = testing_support::fork_child();
    if (child == 0) {
        body();
        _exit(NO_SIGNAL_CAUGHT);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

// A signal that arrives while a long step runs ends the process at once:
// with the given status, or, for the signals a host's saver must die of,
// by the signal itself, whatever action it had before.
TEST(InterruptWatchTest, SignalDuringALongStepEndsTheProcessAsAsked) {
    struct Case {
        const char* name;
        int signal;
        bool host;
        int exit_status;  // -1: killed by the signal
    };
    const Case cases[] = {
        {"TERM in a host's window", SIGTERM, true, -1},
        {"INT in a host's window", SIGINT, true, -1},
        {"HUP in a host's window", SIGHUP, true, -1},
        {"USR1 in a host's window", SIGUSR1, true, 0},
        {"TERM in our own window", SIGTERM, false, 0},
        {"HUP in our own window", SIGHUP, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int status = in_child([&c] {
            // A host that started us ignoring the signal changes nothing.
            signal(c.signal, SIG_IGN);
            InterruptWatch watch(SAVER_SIGNALS);
            if (c.host) watch.die_at_once_of(HOST_STOP_SIGNALS);
            watch.exit_at_once(0);
            raise(c.signal);
        });
        if (c.exit_status < 0) {
            ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
            EXPECT_EQ(WTERMSIG(status), c.signal);
        } else {
            ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
            EXPECT_EQ(WEXITSTATUS(status), c.exit_status);
        }
    }
}

TEST(InterruptWatchTest, NotedSignalIsCaughtAndKillsOnlyWhenAskedTo) {
    int status = in_child([] {
        InterruptWatch watch(SAVER_SIGNALS);
        watch.die_at_once_of(HOST_STOP_SIGNALS);
        raise(SIGTERM);
        if (watch.caught() != SIGTERM) _exit(1);
        _exit(0);
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the noted signal was not SIGTERM";

    // What the saver does once it has stopped cleanly.
    status = in_child([] { die_of_signal(SIGHUP); });
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGHUP);
}

// EndAtOnce: a signal inside its scope ends the process with its status;
// once the scope is left, however it is left, signals are only noted again.
TEST(InterruptWatchTest, EndAtOnceHoldsForItsScopeAlone) {
    int status = in_child([] {
        InterruptWatch watch(SAVER_SIGNALS);
        const EndAtOnce building(watch, 7);
        raise(SIGTERM);
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7) << "the signal did not end the guarded step";

    status = in_child([] {
        InterruptWatch watch(SAVER_SIGNALS);
        try {
            const EndAtOnce building(watch, 7);
            throw std::runtime_error("the step failed");
        } catch (const std::runtime_error&) {
        }
        raise(SIGTERM);
        _exit(watch.caught() == SIGTERM ? 0 : 1);
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "after the scope the signal was not noted";
}

// A noted signal that the run never acts on (it is stuck in a write nobody
// reads) still ends the process after the grace, as the run would have; a
// grace of a second or more too.
TEST(InterruptWatchTest, SignalLeftUnansweredEndsTheProcessAfterTheGrace) {
    using std::chrono::milliseconds;
    struct Case {
        const char* name;
        LateStop late_stop;
        bool host;
        milliseconds grace;
        int exit_status;  // -1: killed by the signal
    };
    const Case cases[] = {
        {"capture", LateStop::ExitWithSignalNumber, false, milliseconds(50), 128 + SIGTERM},
        {"standalone saver", LateStop::ExitZero, false, milliseconds(50), 0},
        {"saver in a host's window", LateStop::ExitZero, true, milliseconds(50), -1},
        {"a grace of a second", LateStop::ExitZero, false, milliseconds(1000), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto start = std::chrono::steady_clock::now();
        const int status = in_child([&c] {
            InterruptWatch watch(SAVER_SIGNALS, c.late_stop, c.grace);
            if (c.host) watch.die_at_once_of(HOST_STOP_SIGNALS);
            raise(SIGTERM);
            // Stuck, as in a write that never returns.
            for (int i = 0; i < 50; ++i) usleep(100000);
        });
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_GE(took, c.grace);
        EXPECT_LT(took, c.grace + std::chrono::seconds(2));
        if (c.exit_status < 0) {
            ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
            EXPECT_EQ(WTERMSIG(status), SIGTERM);
        } else {
            ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
            EXPECT_EQ(WEXITSTATUS(status), c.exit_status);
        }
    }
}

// Held from the start, a signal waits for the watch's handlers instead of
// meeting its default action (SIGUSR1's kills).
TEST(InterruptWatchTest, HeldSignalIsNotedOnceTheWatchIsInPlace) {
    const int status = in_child([] {
        hold_saver_signals();
        raise(SIGUSR1);
        InterruptWatch watch(SAVER_SIGNALS, LateStop::ExitZero);
        _exit(watch.caught() == SIGUSR1 ? 0 : 1);
    });
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the held signal was not noted";
}

}  // namespace
}  // namespace ravelmoor
