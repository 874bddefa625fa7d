// The fullscreen saver on a desktop of two monitors of different sizes, side
// by side, on an X server of the test's own.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "e2e/sandbox.h"
#include "e2e/test_host.h"
#include "e2e/virtual_screen.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

const Monitor LEFT{0, 0, 1280, 720};
const Monitor RIGHT{1280, 0, 1024, 768};
constexpr auto WINDOW_TIMEOUT = 20s;
constexpr auto EXIT_TIMEOUT = 10s;
// Past the saver's 0.6 s pointer grace period, counted from the windows'
// appearance, which comes before the scenes are built.
constexpr auto PAST_GRACE = 3s;

TEST(MonitorsTest, EachMonitorGetsItsOwnPictureAndInputOnEitherEndsBoth) {
    if (!VirtualScreen::monitors_available()) {
        GTEST_SKIP() << "needs root, Xorg with xserver-xorg-video-dummy, xrandr and xdotool";
    }
    std::optional<VirtualScreen> screen;
    try {
        screen.emplace(std::vector<Monitor>{LEFT, RIGHT});
    } catch (const std::runtime_error& failure) {
        GTEST_SKIP() << "Xorg with two dummy monitors could not start: " << failure.what();
    }
    const ProgramSandbox sandbox(Painting::Generated);
    ProcessOptions options = screen->options();
    options.working_dir = sandbox.dir();
    // Resting on the right monitor, where the key press will go.
    screen->move_pointer(1700, 400);
    Process program(sandbox.command({}), options);

    std::vector<std::string> windows = screen->find_windows(program.pid(), 2, WINDOW_TIMEOUT);
    ASSERT_EQ(windows.size(), 2u) << program.wait(1s).err;
    std::vector<WindowGeometry> places;
    for (const std::string& window : windows) places.push_back(screen->geometry(window));
    std::sort(places.begin(), places.end(),
              [](const WindowGeometry& a, const WindowGeometry& b) { return a.x < b.x; });
    EXPECT_EQ(places, (std::vector<WindowGeometry>{LEFT, RIGHT}));

    // Each window shows a whole picture of its own size.
    for (const std::string& window : windows) {
        SCOPED_TRACE(window);
        const auto deadline = std::chrono::steady_clock::now() + WINDOW_TIMEOUT;
        bool covered = false;
        while (!covered && std::chrono::steady_clock::now() < deadline) {
            covered = covered_by_a_picture(window_picture(screen->display(), std::stoul(window)));
            if (!covered) std::this_thread::sleep_for(100ms);
        }
        EXPECT_TRUE(covered);
    }

    // The pointer's reference is kept across monitors in desktop pixels: a
    // step of 5 over the border between them is jitter, not a jump of a
    // monitor's width.
    std::this_thread::sleep_for(PAST_GRACE);
    screen->move_pointer(1278, 300);
    std::this_thread::sleep_for(300ms);
    screen->move_pointer(1283, 304);
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(program.running()) << "crossing to the next monitor ended the saver";

    screen->press_key("a");
    const ProcessResult result = program.wait(EXIT_TIMEOUT);
    EXPECT_FALSE(result.timed_out) << "the saver kept running";
    EXPECT_TRUE(exited_with(result, 0));
}

// The mapped windows of `program`, sorted left to right, once they lie at
// exactly `expected` and each shows a whole picture, polled for up to
// `timeout`; what was last seen otherwise.
std::vector<WindowGeometry> wait_for_pictures(const VirtualScreen& screen, const Process& program,
                                              std::vector<WindowGeometry> expected,
                                              std::chrono::milliseconds timeout) {
    const auto by_place = [](const WindowGeometry& a, const WindowGeometry& b) {
        return a.y != b.y ? a.y < b.y : a.x < b.x;
    };
    std::sort(expected.begin(), expected.end(), by_place);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::vector<WindowGeometry> places;
    do {
        const std::vector<std::string> windows = screen.find_windows(program.pid(), 0, 0ms);
        places.clear();
        bool pictures = true;
        for (const std::string& window : windows) {
            places.push_back(screen.geometry(window));
            try {
                pictures = pictures && covered_by_a_picture(
                                           window_picture(screen.display(), std::stoul(window)));
            } catch (const std::runtime_error&) {
                // Gone between the search and the reading: the windows are
                // being opened afresh.
                pictures = false;
            }
        }
        std::sort(places.begin(), places.end(), by_place);
        if (places == expected && pictures) return places;
        std::this_thread::sleep_for(100ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return places;
}

// A monitor whose mode changes, one switched off (taking the pointer's
// place with it), one switched back on, two that mirror each other, and
// none at all: the windows follow, input does not seem to come, and the run
// ends cleanly when no monitor is left.
TEST(MonitorsTest, WindowsFollowTheMonitorsAsTheLayoutChanges) {
    if (!VirtualScreen::monitors_available()) {
        GTEST_SKIP() << "needs root, Xorg with xserver-xorg-video-dummy, xrandr and xdotool";
    }
    std::optional<VirtualScreen> screen;
    try {
        screen.emplace(std::vector<Monitor>{LEFT, RIGHT});
        screen->add_mode(1, "wide", 1600, 900);
        screen->add_mode(1, "mirror", LEFT.width, LEFT.height);
    } catch (const std::runtime_error& failure) {
        GTEST_SKIP() << "Xorg with two dummy monitors could not start: " << failure.what();
    }
    const ProgramSandbox sandbox(Painting::Generated);
    ProcessOptions options = screen->options();
    options.working_dir = sandbox.dir();
    screen->move_pointer(2000, 400);
    Process program(sandbox.command({}), options);
    ASSERT_EQ(wait_for_pictures(*screen, program, {LEFT, RIGHT}, WINDOW_TIMEOUT),
              (std::vector<WindowGeometry>{LEFT, RIGHT}))
        << program.wait(1s).err;
    std::this_thread::sleep_for(PAST_GRACE);

    const WindowGeometry wide{RIGHT.x, 0, 1600, 900};
    const WindowGeometry mirrored{0, 0, LEFT.width, LEFT.height};
    struct Step {
        std::string what;
        std::vector<std::string> xrandr;
        std::vector<WindowGeometry> windows;
    };
    const std::vector<Step> steps = {
        {"a new mode on the right", {"--output", "DUMMY1", "--mode", "wide"}, {LEFT, wide}},
        // The desktop shrinks to 1280 pixels and the server moves the
        // pointer from x = 2000 onto the left monitor.
        {"the right switched off", {"--output", "DUMMY1", "--off"}, {LEFT}},
        {"the right switched on",
         {"--output", "DUMMY1", "--mode", "monitor1", "--pos", "1280x0"},
         {LEFT, RIGHT}},
        {"the right mirroring the left",
         {"--output", "DUMMY1", "--mode", "mirror", "--pos", "0x0"},
         {mirrored}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const auto changed = std::chrono::steady_clock::now();
        screen->xrandr(step.xrandr);
        EXPECT_EQ(wait_for_pictures(*screen, program, step.windows, WINDOW_TIMEOUT), step.windows);
        std::printf(
            "%s: pictures in place %.1f s after xrandr\n", step.what.c_str(),
            std::chrono::duration<double>(std::chrono::steady_clock::now() - changed).count());
        ASSERT_TRUE(program.running()) << program.wait(1s).err;
    }

    screen->xrandr({"--output", "DUMMY0", "--off", "--output", "DUMMY1", "--off"});
    const ProcessResult result = program.wait(EXIT_TIMEOUT);
    EXPECT_FALSE(result.timed_out) << "the saver kept running with no monitor";
    EXPECT_TRUE(exited_with(result, 0));
}

}  // namespace
}  // namespace e2e
