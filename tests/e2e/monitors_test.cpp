// The fullscreen saver on a desktop of two monitors of different sizes, side
// by side, on an X server of the test's own.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "e2e/relay_display.h"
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
// Past the saver's 0.6 s pointer grace period, which runs on its clock from
// just before its first frame: this long after the pictures show. Only time
// passes it.
constexpr auto PAST_GRACE = 1s;
// Reading a window's picture back costs the server and the program's CPU.
constexpr auto PICTURE_POLL = 20ms;

// Waits for `frames` frames presented in `window` after this call, each seen
// as a picture other than the one before it (the ride never stands still);
// false if the window goes first. The first may have been begun before input
// sent just before the call reached the program; the second was begun after,
// so it took the input in, and a third shows the input did not end the run.
bool wait_for_new_frames(const VirtualScreen& screen, const std::string& window, int frames) {
    const auto picture_of = [&]() -> std::optional<Picture> {
        try {
            return window_picture(screen.display(), std::stoul(window));
        } catch (const std::runtime_error&) {
            return std::nullopt;
        }
    };
    std::optional<Picture> last = picture_of();
    for (int i = 0; i < frames && last; ++i) {
        bool changed = false;
        wait_until(
            [&] {
                std::optional<Picture> now = picture_of();
                changed = now && now->pixels != last->pixels;
                if (!now || changed) last = std::move(now);
                return !last || changed;
            },
            WINDOW_TIMEOUT, PICTURE_POLL);
        if (!changed) return false;
    }
    return last.has_value();
}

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
    screen->move_pointer(1278, 300);  // fixes the reference
    ASSERT_TRUE(wait_for_new_frames(*screen, windows.front(), 2))
        << "moving onto the left monitor ended the saver";
    screen->move_pointer(1283, 304);
    ASSERT_TRUE(wait_for_new_frames(*screen, windows.front(), 3))
        << "crossing to the next monitor ended the saver";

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

// Starts Xorg on its dummy driver with `monitors` in `screen`; false when
// it cannot run here (the test then skips).
bool start_monitors(std::optional<VirtualScreen>& screen, const std::vector<Monitor>& monitors) {
    try {
        screen.emplace(monitors);
        return true;
    } catch (const std::runtime_error& failure) {
        std::printf("Xorg with dummy monitors could not start: %s\n", failure.what());
        return false;
    }
}

// A monitor plugged in while the saver runs: the screen grows for it, and
// it gets a window with a picture like the others. The saver reaches the
// server through a relay that answers no fourth connection, as a server at
// its limit of clients: however many monitors it covers, it holds SDL's two
// and one of its own.
TEST(MonitorsTest, MonitorLitAfterTheStartIsCovered) {
    if (!VirtualScreen::monitors_available()) {
        GTEST_SKIP() << "needs root, Xorg with xserver-xorg-video-dummy, xrandr and xdotool";
    }
    std::optional<VirtualScreen> screen;
    if (!start_monitors(screen, {LEFT, RIGHT}))
        GTEST_SKIP() << "Xorg with dummy monitors could not start";
    const WindowGeometry third{RIGHT.x + RIGHT.width, 0, 1280, 720};
    screen->add_mode(2, "third", third.width, third.height);
    const ProgramSandbox sandbox(Painting::Generated);
    ProcessOptions options = screen->options();
    options.working_dir = sandbox.dir();
    const RelayDisplay relay(screen->display(), 3);
    options.env["DISPLAY"] = relay.display();
    Process program(sandbox.command({}), options);
    ASSERT_EQ(wait_for_pictures(*screen, program, {LEFT, RIGHT}, WINDOW_TIMEOUT),
              (std::vector<WindowGeometry>{LEFT, RIGHT}))
        << program.wait(1s).err;
    screen->xrandr(
        {"--output", "DUMMY2", "--mode", "third", "--pos", std::to_string(third.x) + "x0"});
    EXPECT_EQ(wait_for_pictures(*screen, program, {LEFT, RIGHT, third}, WINDOW_TIMEOUT),
              (std::vector<WindowGeometry>{LEFT, RIGHT, third}));
    ASSERT_TRUE(program.running()) << program.wait(1s).err;
    screen->press_key("a");
    const ProcessResult result = program.wait(EXIT_TIMEOUT);
    EXPECT_TRUE(result.exited && result.status == 0) << result.err;
}

// The desktop's background follows the monitors as the saver does, and
// outlives a moment with every monitor off (a laptop docking): the first one
// lit again gets its picture back. Keys do not end it; SIGTERM does.
TEST(MonitorsTest, DesktopBackgroundFollowsTheMonitorsAndWaitsWhenAllAreOff) {
    if (!VirtualScreen::monitors_available()) {
        GTEST_SKIP() << "needs root, Xorg with xserver-xorg-video-dummy, xrandr and xdotool";
    }
    std::optional<VirtualScreen> screen;
    if (!start_monitors(screen, {LEFT, RIGHT}))
        GTEST_SKIP() << "Xorg with dummy monitors could not start";
    const ProgramSandbox sandbox(Painting::Generated);
    ProcessOptions options = screen->options();
    options.working_dir = sandbox.dir();
    Process program(sandbox.command({"--root"}), options);
    ASSERT_EQ(wait_for_pictures(*screen, program, {LEFT, RIGHT}, WINDOW_TIMEOUT),
              (std::vector<WindowGeometry>{LEFT, RIGHT}))
        << program.wait(1s).err;
    screen->press_key("a");
    screen->xrandr({"--output", "DUMMY1", "--off"});
    EXPECT_EQ(wait_for_pictures(*screen, program, {LEFT}, WINDOW_TIMEOUT),
              (std::vector<WindowGeometry>{LEFT}));
    screen->xrandr({"--output", "DUMMY0", "--off"});
    // Nothing to draw on; it waits.
    ASSERT_TRUE(wait_until([&] { return screen->find_windows(program.pid(), 1, 0ms).empty(); },
                           WINDOW_TIMEOUT, 10ms) ||
                !program.running())
        << "its window outlived the last monitor";
    // That it waits rather than ends is seen over a span; no state marks it.
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(program.running()) << program.wait(1s).err;
    screen->xrandr({"--output", "DUMMY0", "--mode", "monitor0", "--pos", "0x0"});
    EXPECT_EQ(wait_for_pictures(*screen, program, {LEFT}, WINDOW_TIMEOUT),
              (std::vector<WindowGeometry>{LEFT}));
    program.send(SIGTERM);
    const ProcessResult result = program.wait(EXIT_TIMEOUT);
    EXPECT_TRUE(exited_with(result, 0));
}

// A tiled panel (two outputs the server reports as one monitor, as
// dual-stream displays appear) shows one picture across it; when the
// monitor is taken apart, each output gets its own.
TEST(MonitorsTest, TiledMonitorGetsOneWindow) {
    if (!VirtualScreen::monitors_available()) {
        GTEST_SKIP() << "needs root, Xorg with xserver-xorg-video-dummy, xrandr and xdotool";
    }
    const Monitor half_left{0, 0, 1280, 720};
    const Monitor half_right{1280, 0, 1280, 720};
    std::optional<VirtualScreen> screen;
    if (!start_monitors(screen, {half_left, half_right}))
        GTEST_SKIP() << "Xorg with dummy monitors could not start";
    try {
        screen->xrandr({"--setmonitor", "TILED", "2560/600x720/340+0+0", "DUMMY0,DUMMY1"});
    } catch (const std::runtime_error& failure) {
        GTEST_SKIP() << "this server defines no monitors of its own (RandR 1.5): "
                     << failure.what();
    }
    const ProgramSandbox sandbox(Painting::Generated);
    ProcessOptions options = screen->options();
    options.working_dir = sandbox.dir();
    Process program(sandbox.command({}), options);
    const WindowGeometry whole{0, 0, 2560, 720};
    EXPECT_EQ(wait_for_pictures(*screen, program, {whole}, WINDOW_TIMEOUT),
              std::vector<WindowGeometry>{whole})
        << program.wait(1s).err;
    screen->xrandr({"--delmonitor", "TILED"});
    EXPECT_EQ(wait_for_pictures(*screen, program, {half_left, half_right}, WINDOW_TIMEOUT),
              (std::vector<WindowGeometry>{half_left, half_right}));
    ASSERT_TRUE(program.running()) << program.wait(1s).err;
    screen->press_key("a");
    const ProcessResult result = program.wait(EXIT_TIMEOUT);
    EXPECT_TRUE(result.exited && result.status == 0) << result.err;
}

// A key or a click while the windows follow a new mode (the old window
// going, the new one coming, its scene being built) still ends the run.
TEST(MonitorsTest, InputDuringALayoutChangeEndsTheRun) {
    if (!VirtualScreen::monitors_available()) {
        GTEST_SKIP() << "needs root, Xorg with xserver-xorg-video-dummy, xrandr and xdotool";
    }
    struct Case {
        const char* name;
        std::chrono::milliseconds after;
        bool key;
    };
    const Case cases[] = {{"key at 0.25 s", 250ms, true},
                          {"click at 0.3 s", 300ms, false},
                          {"key at 0.4 s", 400ms, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<VirtualScreen> screen;
        if (!start_monitors(screen, {LEFT, RIGHT}))
            GTEST_SKIP() << "Xorg with dummy monitors could not start";
        screen->add_mode(1, "wide", 1600, 900);
        const ProgramSandbox sandbox(Painting::Generated);
        ProcessOptions options = screen->options();
        options.working_dir = sandbox.dir();
        screen->move_pointer(1500, 300);
        Process program(sandbox.command({}), options);
        ASSERT_EQ(wait_for_pictures(*screen, program, {LEFT, RIGHT}, WINDOW_TIMEOUT),
                  (std::vector<WindowGeometry>{LEFT, RIGHT}))
            << program.wait(1s).err;
        screen->xrandr({"--output", "DUMMY1", "--mode", "wide"});
        // The moment in the change is what is under test, not a state.
        std::this_thread::sleep_for(c.after);
        if (c.key) {
            screen->press_key("a");
        } else {
            screen->click(1);
        }
        const ProcessResult result = program.wait(EXIT_TIMEOUT);
        EXPECT_FALSE(result.timed_out) << "the input was lost";
        EXPECT_TRUE(result.exited) << "ended by signal " << result.signal;
        EXPECT_EQ(result.status, 0) << result.err;
    }
}

// A change that comes while the saver starts (before or while it first
// reads the monitors) is followed like any later one.
TEST(MonitorsTest, ChangeDuringTheStartIsFollowed) {
    if (!VirtualScreen::monitors_available()) {
        GTEST_SKIP() << "needs root, Xorg with xserver-xorg-video-dummy, xrandr and xdotool";
    }
    std::optional<VirtualScreen> screen;
    if (!start_monitors(screen, {LEFT, RIGHT}))
        GTEST_SKIP() << "Xorg with dummy monitors could not start";
    screen->add_mode(1, "wide", 1600, 900);
    const WindowGeometry wide{RIGHT.x, 0, 1600, 900};
    const ProgramSandbox sandbox(Painting::Generated);
    ProcessOptions options = screen->options();
    options.working_dir = sandbox.dir();
    for (const int delay_ms : {0, 10, 20, 30, 60}) {
        SCOPED_TRACE(std::to_string(delay_ms) + " ms after the launch");
        screen->xrandr({"--output", "DUMMY1", "--mode", "monitor1"});
        Process program(sandbox.command({}), options);
        // The moment in the start is what is under test, not a state.
        std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
        screen->xrandr({"--output", "DUMMY1", "--mode", "wide"});
        EXPECT_EQ(wait_for_pictures(*screen, program, {LEFT, wide}, WINDOW_TIMEOUT),
                  (std::vector<WindowGeometry>{LEFT, wide}))
            << "the right monitor was left as it was at the start";
        program.send(SIGTERM);
        const ProcessResult result = program.wait(EXIT_TIMEOUT);
        EXPECT_TRUE(result.exited && result.status == 0) << result.err;
    }
}

// What the process `pid` holds now: resident memory in KiB and open descriptors.
struct Holdings {
    long rss_kb = 0;
    long descriptors = 0;
};

Holdings holdings_of(pid_t pid) {
    Holdings held;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) held.rss_kb = std::stol(line.substr(6));
    }
    const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(fds)) {
        ++held.descriptors;
    }
    return held;
}

// Docking and undocking in a hurry: 60 changes to one output, 0.1 to 0.35 s
// apart (switched off, on, between modes). The saver lives through them,
// covers what is lit once they rest, and holds no more than before.
TEST(MonitorsTest, StormOfLayoutChangesLeavesEveryMonitorCovered) {
    if (!VirtualScreen::monitors_available()) {
        GTEST_SKIP() << "needs root, Xorg with xserver-xorg-video-dummy, xrandr and xdotool";
    }
    std::optional<VirtualScreen> screen;
    if (!start_monitors(screen, {LEFT, RIGHT})) GTEST_SKIP() << "Xorg could not start";
    screen->add_mode(1, "wide", 1600, 900);
    const ProgramSandbox sandbox(Painting::Generated);
    ProcessOptions options = screen->options();
    options.working_dir = sandbox.dir();
    Process program(sandbox.command({}), options);
    ASSERT_EQ(wait_for_pictures(*screen, program, {LEFT, RIGHT}, WINDOW_TIMEOUT),
              (std::vector<WindowGeometry>{LEFT, RIGHT}))
        << program.wait(1s).err;
    const Holdings before = holdings_of(program.pid());

    const std::vector<std::vector<std::string>> changes = {
        {"--output", "DUMMY1", "--off"},
        {"--output", "DUMMY1", "--mode", "wide", "--pos", "1280x0"},
        {"--output", "DUMMY1", "--mode", "monitor1", "--pos", "1280x0"},
    };
    std::uint32_t state = 12345;  // the same storm every run
    for (int change = 0; change < 60; ++change) {
        screen->xrandr(changes[static_cast<std::size_t>(change) % changes.size()]);
        state = state * 1664525u + 1013904223u;
        // The storm's pace is what is under test: changes land whatever the
        // saver is doing.
        std::this_thread::sleep_for(std::chrono::milliseconds(100 + (state >> 8) % 251));
        ASSERT_TRUE(program.running()) << "change " << change << ": " << program.wait(1s).err;
    }
    // The 60th change lit DUMMY1 at its own mode again.
    const auto rested = std::chrono::steady_clock::now();
    EXPECT_EQ(wait_for_pictures(*screen, program, {LEFT, RIGHT}, 4s),
              (std::vector<WindowGeometry>{LEFT, RIGHT}));
    std::printf("pictures in place %.1f s after the last change\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - rested).count());
    const Holdings after = holdings_of(program.pid());
    std::printf("resident %ld -> %ld KiB, descriptors %ld -> %ld\n", before.rss_kb, after.rss_kb,
                before.descriptors, after.descriptors);
#if !defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer holds freed memory back in quarantine; a sanitized
    // program's resident size says nothing of the saver's own.
    EXPECT_LT(after.rss_kb, before.rss_kb + 15 * 1024);
#endif
    EXPECT_EQ(after.descriptors, before.descriptors);
    program.send(SIGTERM);
    const ProcessResult result = program.wait(EXIT_TIMEOUT);
    EXPECT_TRUE(result.exited && result.status == 0) << result.err;
}

}  // namespace
}  // namespace e2e
