// The fullscreen saver on a desktop of two monitors of different sizes, side
// by side, on an X server of the test's own.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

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
    EXPECT_TRUE(result.exited) << "ended by signal " << result.signal;
    EXPECT_EQ(result.status, 0) << result.err;
}

}  // namespace
}  // namespace e2e
