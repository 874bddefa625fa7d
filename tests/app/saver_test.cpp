#include "app/saver.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "e2e/relay_display.h"
#include "e2e/silent_display.h"
#include "e2e/virtual_screen.h"
#include "platform/installed_data.h"
#include "support/fork_child.h"

namespace ravelmoor {
namespace {

TEST(SaverDtTest, IsTheMeasuredIntervalCappedAtFiftyMilliseconds) {
    struct Case {
        std::int64_t elapsed_ms;
        double dt;
    };
    // Beyond an int's range both ways: a process stopped for weeks, a clock
    // that went back.
    const Case cases[] = {
        {0, 0.0},           {33, 0.033},        {34, 0.034},       {49, 0.049},     {50, 0.05},
        {51, 0.05},         {200, 0.05},        {5000, 0.05},      {-1, 0.0},       {-33, 0.0},
        {2147483648, 0.05}, {-2147483649, 0.0}, {INT64_MAX, 0.05}, {INT64_MIN, 0.0}};
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(saver_dt(std::chrono::milliseconds(c.elapsed_ms)), c.dt) << c.elapsed_ms;
    }
}

// What run_saver(target) printed on standard error and its exit status, run
// in a child with DISPLAY set to `display`, as the program would be run.
struct ChildRun {
    int status = -1;  // -1: ended by a signal
    std::string err;
};

ChildRun run_saver_in_child(const SaverTarget& target, const std::string& display) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return {};
    const pid_t child = testing_support::fork_child();
    if (child == 0) {
        dup2(ends[1], STDERR_FILENO);
        setenv("DISPLAY", display.c_str(), 1);
        // As main() does: no session bus launched through the display.
        setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/dev/null", 0);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
        try {
            run_saver(target);
        } catch (...) {
        }
        _exit(2);
    }
    close(ends[1]);
    ChildRun run;
    std::array<char, 256> buffer{};
    ssize_t count = 0;
    while ((count = read(ends[0], buffer.data(), buffer.size())) > 0) {
        run.err.append(buffer.data(), static_cast<std::size_t>(count));
    }
    close(ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    return run;
}

// Xlib waits for a server's first reply without limit; every saver mode
// gives up after the limit, in one line. Run in a child, as the program
// would be, with a short limit.
TEST(SaverTest, DisplayThatNeverAnswersEndsEverySaverModeInOneLine) {
    if (!find_plate()) GTEST_SKIP() << "no painting beside the tests";
    const e2e::SilentDisplay silent;
    struct Case {
        const char* name;
        SaverWindow window;
        unsigned long host_window;
    };
    const Case cases[] = {{"fullscreen", SaverWindow::Fullscreen, 0},
                          {"windowed", SaverWindow::Windowed, 0},
                          {"host window", SaverWindow::Host, 0x400001}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaverTarget target;
        target.window = c.window;
        target.host_window = c.host_window;
        target.display_answer_limit = std::chrono::milliseconds(300);
        const ChildRun run = run_saver_in_child(target, silent.display());
        EXPECT_EQ(run.status, 1);
        std::string expected = "ravelmoor: no display (DISPLAY=";
        expected.append(silent.display()).append(" did not answer within 0.3 s)\n");
        EXPECT_EQ(run.err, expected);
    }
}

// A display that answers SDL's two connections and never the saver's own
// beside them: that one has the same deadline.
TEST(SaverTest, SideConnectionThatIsNeverAnsweredEndsTheRunInOneLine) {
    if (!find_plate()) GTEST_SKIP() << "no painting beside the tests";
    if (!e2e::VirtualScreen::available()) GTEST_SKIP() << "Xvfb is not installed";
    const e2e::VirtualScreen screen(640, 480);
    const e2e::RelayDisplay relay(screen.display(), 2);
    SaverTarget target;
    target.display_answer_limit = std::chrono::seconds(1);
    const ChildRun run = run_saver_in_child(target, relay.display());
    EXPECT_EQ(run.status, 1);
    std::string expected = "ravelmoor: no display (DISPLAY=";
    expected.append(relay.display()).append(" did not answer a second connection within 1 s)\n");
    EXPECT_EQ(run.err, expected);
}

}  // namespace
}  // namespace ravelmoor
