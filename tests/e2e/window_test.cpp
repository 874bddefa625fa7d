// The real program in a real window, on an X server of the test's own.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "e2e/sandbox.h"
#include "e2e/test_host.h"
#include "e2e/virtual_screen.h"
#include "support/png_files.h"
#include "support/temporary_directory.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

constexpr int SCREEN_W = 1280;
constexpr int SCREEN_H = 800;
constexpr auto WINDOW_TIMEOUT = 15s;
constexpr auto EXIT_TIMEOUT = 10s;
// The saver's clock starts just before its first frame, so this long after
// a picture shows it is past the 0.6 s pointer grace period.
constexpr auto PAST_GRACE = 1s;
// Generous for a sanitized build on a busy machine: the scene is built
// before the first frame.
constexpr auto PICTURE_TIMEOUT = 20s;
// Reading a window's picture back costs the server and the program's CPU.
constexpr auto PICTURE_POLL = 20ms;
const std::string CAPTION = "Ravelmoor \xE2\x80\x94 Tallowick";

class WindowTest : public testing::Test {
  protected:
    void SetUp() override {
        if (!VirtualScreen::available()) GTEST_SKIP() << "Xvfb or xdotool is not installed";
        screen_.emplace(SCREEN_W, SCREEN_H);
    }

    // Starts the program on the virtual screen and waits for its window.
    std::string start(const std::vector<std::string>& args, ProcessOptions options) {
        options.working_dir = sandbox_.dir();
        program_.emplace(sandbox_.command(args), options);
        const std::optional<std::string> window =
            screen_->find_window(program_->pid(), WINDOW_TIMEOUT);
        if (!window) {
            const ProcessResult result = program_->wait(1s);
            ADD_FAILURE() << "no window on " << screen_->display() << "; status " << result.status
                          << ", signal " << result.signal << ", " << result.err;
            return {};
        }
        EXPECT_EQ(screen_->name(*window), CAPTION);
        return *window;
    }
    std::string start(const std::vector<std::string>& args) {
        return start(args, screen_->options());
    }

    // What the program's window shows; nothing once the window is gone.
    std::optional<Picture> picture_of(const std::string& window) const {
        try {
            return window_picture(screen_->display(), std::stoul(window));
        } catch (const std::runtime_error&) {
            return std::nullopt;
        }
    }

    // Waits until the program's window shows a whole picture.
    bool wait_for_picture(const std::string& window) {
        bool shown = false;
        wait_until(
            [&] {
                const std::optional<Picture> picture = picture_of(window);
                shown = picture && covered_by_a_picture(*picture);
                return shown || !picture || !program_->running();
            },
            PICTURE_TIMEOUT, PICTURE_POLL);
        return shown;
    }

    // Waits for `frames` frames presented after this call, each seen as a
    // picture other than the one before it (the ride never stands still).
    // The first may have been begun before input sent just before the call
    // reached the program; the second was begun after, so it took the input
    // in, and a third shows the input did not end the run.
    bool wait_for_new_frames(const std::string& window, int frames) {
        std::optional<Picture> last = picture_of(window);
        for (int i = 0; i < frames && last; ++i) {
            bool changed = false;
            wait_until(
                [&] {
                    std::optional<Picture> now = picture_of(window);
                    changed = now && now->pixels != last->pixels;
                    if (!now || changed) last = std::move(now);
                    return !last || changed;
                },
                PICTURE_TIMEOUT, PICTURE_POLL);
            if (!changed) return false;
        }
        return last.has_value();
    }

    void expect_clean_exit() {
        const ProcessResult result = program_->wait(EXIT_TIMEOUT);
        EXPECT_FALSE(result.timed_out) << "the saver kept running";
        EXPECT_TRUE(exited_with(result, 0));
        EXPECT_EQ(result.out, "");
    }

    ProgramSandbox sandbox_{Painting::Generated};
    std::optional<VirtualScreen> screen_;
    // Declared last, so the program goes before its X server.
    std::optional<Process> program_;
};

TEST_F(WindowTest, WindowedOpensAtItsPlaceWithItsCaptionAndEndsOnAKey) {
    ProcessOptions options = screen_->options();
    options.env["SDL_VIDEO_WINDOW_POS"] = "400,300";
    const std::string window = start({"--windowed"}, options);
    ASSERT_FALSE(window.empty());
    EXPECT_EQ(screen_->geometry(window), (WindowGeometry{60, 40, 1100, 640}));
    screen_->press_key("space");
    expect_clean_exit();
}

TEST_F(WindowTest, ClickEndsTheSaver) {
    const std::string window = start({"--WINDOWED"});
    ASSERT_FALSE(window.empty());
    screen_->move_pointer(600, 400);
    screen_->click(1);
    expect_clean_exit();
}

TEST_F(WindowTest, PointerJitterKeepsItRunningASevenPixelMoveEndsIt) {
    const std::string window = start({"--windowed"});
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(wait_for_picture(window)) << program_->wait(1s).err;
    // The grace period runs on the saver's clock: only time passes it.
    std::this_thread::sleep_for(PAST_GRACE);
    screen_->move_pointer(500, 300);  // fixes the reference, however far it jumped
    ASSERT_TRUE(wait_for_new_frames(window, 2)) << program_->wait(1s).err;
    // The jitter stays inside one 6-pixel box, so even a reference fixed late,
    // at any of these points, keeps every other within 6 pixels of it. Each
    // move is taken in before the next is made.
    for (const auto& [x, y] :
         {std::pair{506, 306}, {500, 306}, {506, 300}, {503, 303}, {500, 300}}) {
        screen_->move_pointer(x, y);
        ASSERT_TRUE(wait_for_new_frames(window, 3))
            << "jitter to " << x << "," << y << " ended the saver";
    }
    screen_->move_pointer(507, 300);
    expect_clean_exit();
}

TEST_F(WindowTest, FullscreenCoversTheWholeScreen) {
    const std::string window = start({});
    ASSERT_FALSE(window.empty());
    EXPECT_EQ(screen_->geometry(window), (WindowGeometry{0, 0, SCREEN_W, SCREEN_H}));
    screen_->press_key("a");
    expect_clean_exit();
}

// A window of its own that nobody can see (unmapped, as when iconified, or
// wholly under another window) is not drawn; it draws again once it shows.
TEST_F(WindowTest, StandaloneWindowNobodySeesIsNotDrawn) {
    // CPU time is compared over spans of equal length: the span is the
    // measurement, not a wait for anything.
    constexpr auto SPAN = 2s;
    const auto cpu_over_span = [&] {
        const double before = cpu_seconds(program_->pid());
        std::this_thread::sleep_for(SPAN);
        return cpu_seconds(program_->pid()) - before;
    };
    const auto xdotool = [&](const std::string& verb, const std::string& window) {
        ASSERT_EQ(run({"xdotool", verb, window}, screen_->options(), 10s).status, 0) << verb;
    };
    struct Case {
        const char* name;
        std::vector<std::string> args;
    };
    for (const Case& c :
         {Case{"windowed, unmapped", {"--windowed"}}, Case{"fullscreen, covered", {}}}) {
        SCOPED_TRACE(c.name);
        const std::string window = start(c.args);
        ASSERT_FALSE(window.empty());
        ASSERT_TRUE(wait_for_picture(window)) << program_->wait(1s).err;
        const double shown_cpu = cpu_over_span();
        std::optional<TestHost> cover;
        if (c.args.empty()) {
            // Mapped last, with no window manager: on top of everything.
            cover.emplace(screen_->display(), SCREEN_W, SCREEN_H);
        } else {
            xdotool("windowunmap", window);
        }
        // The server has hidden it; that the saver has seen so shows only in
        // the CPU time measured next. A margin keeps the frames it draws
        // before it notices out of that span, and the threefold slack
        // below absorbs any it draws late.
        std::this_thread::sleep_for(200ms);
        const double hidden_cpu = cpu_over_span();
        EXPECT_LT(hidden_cpu * 3, shown_cpu)
            << "hidden " << hidden_cpu << " s, shown " << shown_cpu << " s of CPU";
        std::printf("%s: %.2f s of CPU shown, %.2f s hidden, over %.1f s each\n", c.name, shown_cpu,
                    hidden_cpu, std::chrono::duration<double>(SPAN).count());
        if (cover) {
            cover.reset();
        } else {
            xdotool("windowmap", window);
        }
        ASSERT_TRUE(wait_for_new_frames(window, 2)) << "it did not draw again once it showed";
        EXPECT_GT(cpu_over_span() * 3, shown_cpu) << "it drew again, but not at its pace";
        program_->send(SIGTERM);
        expect_clean_exit();
    }
}

// SDL cannot draw into a 30-bit window; on a 30-bit screen the saver's own
// windows are opened with a 24-bit visual the screen offers beside its own,
// and show the painting.
TEST_F(WindowTest, ThirtyBitScreenShowsThePainting) {
    screen_.emplace(SCREEN_W, SCREEN_H, 30);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--windowed"}, std::vector<std::string>{},
          std::vector<std::string>{"--windowed", "--fps"}}) {
        SCOPED_TRACE(args.empty() ? "fullscreen" : args.back());
        const std::string window = start(args);
        ASSERT_FALSE(window.empty());
        EXPECT_TRUE(wait_for_picture(window)) << program_->wait(1s).err;
        screen_->press_key("space");
        expect_clean_exit();
        EXPECT_EQ(program_->wait(1s).err, "");
    }
}

// A server that wants a cookie the saver lacks, or has wrong: Xlib prints the
// server's reason on its own; the user sees one line, ours, with the reason.
TEST_F(WindowTest, RefusedAuthorisationIsOneLineNamingTheReason) {
    screen_.emplace(640, 400, 24, "0123456789abcdef");
    const TemporaryDirectory authorities;
    VirtualScreen::write_authority(authorities.path() / "wrong", "fedcba9876543210");
    struct Case {
        std::string name;
        std::filesystem::path authority;
        std::vector<std::string> args;
        std::optional<std::string> window_variable;
        std::string reason;
    };
    const Case cases[] = {
        {"no cookie, windowed",
         authorities.path() / "missing",
         {"--windowed"},
         {},
         "Authorization required, but no authorization protocol specified"},
        {"no cookie, host window",
         authorities.path() / "missing",
         {},
         "0x400001",
         "Authorization required, but no authorization protocol specified"},
        {"wrong cookie, fullscreen",
         authorities.path() / "wrong",
         {},
         {},
         "Invalid MIT-MAGIC-COOKIE-1 key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProcessOptions options = screen_->options();
        options.env["SDL_VIDEODRIVER"] = std::nullopt;
        options.env["XAUTHORITY"] = c.authority.string();
        options.env["XSCREENSAVER_WINDOW"] = c.window_variable;
        const ProcessResult result = sandbox_.run(c.args, options, 20s);
        EXPECT_TRUE(exited_with(result, 1));
        EXPECT_EQ(result.err, "ravelmoor: no display (cannot connect to DISPLAY=" +
                                  screen_->display() + ": " + c.reason + ")\n");
    }
}

TEST_F(WindowTest, LostDisplayEndsWithOneLineAndStatusOne) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--windowed"}, std::vector<std::string>{}}) {
        SCOPED_TRACE(args.empty() ? "fullscreen" : args.front());
        if (program_) {
            // The last round's server is dead; this round gets a new one.
            program_.reset();
            screen_.emplace(SCREEN_W, SCREEN_H);
        }
        const std::string window = start(args);
        ASSERT_FALSE(window.empty());
        screen_->kill_server();
        const ProcessResult result = program_->wait(EXIT_TIMEOUT);
        EXPECT_FALSE(result.timed_out) << "the saver kept running";
        EXPECT_TRUE(exited_with(result, 1));
        EXPECT_EQ(result.err, "ravelmoor: lost the display\n");
    }
}

// Its standard error a full pipe, the saver blocks writing "lost the
// display" once the server dies; a stop signal still ends it within a second,
// with a standalone saver's status for a signal.
TEST_F(WindowTest, StopSignalEndsItWithinASecondWhileItsErrorOutputIsBlocked) {
    const FullPipe full;
    ProcessOptions options = screen_->options();
    options.error_fd = full.write_end();
    ASSERT_FALSE(start({"--windowed"}, options).empty());
    screen_->kill_server();
    // With the server gone, no call into Xlib waits in poll(); only the
    // wait for room in the full pipe does.
    // poll() reaches the kernel as poll where the kernel has one (x86-64),
    // else as ppoll (arm64 has only that).
    const auto in_poll = [&] {
#if defined(SYS_poll)
        if (program_->blocked_in(SYS_poll)) return true;
#endif
        return program_->blocked_in(SYS_ppoll);
    };
    const bool blocked_or_ended =
        wait_until([&] { return in_poll() || !program_->running(); }, EXIT_TIMEOUT);
    ASSERT_TRUE(blocked_or_ended && program_->running()) << "nothing blocked the saver";
    program_->send(SIGTERM);
    const ProcessResult result = program_->wait(1500ms);
    EXPECT_FALSE(result.timed_out) << "the blocked saver ignored the signal";
    EXPECT_TRUE(exited_with(result, 0));
}

TEST_F(WindowTest, SigtermInTheFramesEndsTheRunLikeAQuitRequest) {
    const std::string window = start({"--windowed"});
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(wait_for_picture(window)) << program_->wait(1s).err;
    program_->send(SIGTERM);
    expect_clean_exit();
}

// While a large painting is still being decoded, Ctrl-C ends the saver at
// once, as a normal end: nothing has been drawn that it could cut short. The
// saver is held still while it reads the painting, so the signal lands in its
// start-up however fast the machine is.
TEST_F(WindowTest, CtrlCDuringStartUpEndsItAtOnce) {
    ravelmoor::testing_support::write_black_png(sandbox_.painting(), 16384, 4096);
    ProcessOptions options = screen_->options();
    options.working_dir = sandbox_.dir();
    program_.emplace(sandbox_.command({"--windowed"}), options);
    const auto stopped_reading_painting = [&] {
        if (!program_->stop()) return true;  // ended: nothing left to catch
        if (program_->reading(sandbox_.painting())) return true;
        program_->resume();
        return false;
    };
    ASSERT_TRUE(wait_until(stopped_reading_painting, PICTURE_TIMEOUT));
    ASSERT_TRUE(program_->reading(sandbox_.painting())) << "never caught reading its painting";
    program_->send(SIGINT);
    program_->resume();
    expect_clean_exit();
    EXPECT_EQ(program_->wait(1s).err, "");
}

// The capture shows nothing, even on a live display, when the driver
// variable is set but empty: that counts as unset, not as "any driver".
TEST_F(WindowTest, CaptureWithAnEmptyDriverVariableOpensNoWindow) {
    ProcessOptions options = screen_->options();
    options.env["SDL_VIDEODRIVER"] = "";
    options.working_dir = sandbox_.dir();
    program_.emplace(sandbox_.command({"--capture", "out", "160x90", "12"}), options);
    EXPECT_EQ(screen_->find_window(program_->pid(), 2s), std::nullopt);
    const ProcessResult result = program_->wait(60s);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(lines_of(result.out).size(), 4u) << result.out;
}

// The pids of the session-bus processes libdbus starts when a program that
// wants the bus finds no address: "dbus-launch --autolaunch" and its daemon.
std::set<int> autolaunched_bus_processes() {
    std::set<int> pids;
    for (const std::filesystem::directory_entry& entry :
         std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream file(entry.path() / "cmdline");
        std::string command_line((std::istreambuf_iterator<char>(file)),
                                 std::istreambuf_iterator<char>());
        if (command_line.rfind("dbus-launch", 0) == 0 ||
            (command_line.find("dbus-daemon") != std::string::npos &&
             command_line.find("--session") != std::string::npos)) {
            pids.insert(std::stoi(name));
        }
    }
    return pids;
}

// Without a session bus in the environment, neither the capture nor the
// saver leaves a bus daemon running behind it.
TEST_F(WindowTest, NoBusDaemonOutlivesARunWithoutASessionBus) {
    const std::set<int> before = autolaunched_bus_processes();
    ProcessOptions options = screen_->options();
    options.env["DBUS_SESSION_BUS_ADDRESS"] = std::nullopt;
    options.working_dir = sandbox_.dir();
    program_.emplace(sandbox_.command({"--capture", "out", "160x90", "2"}), options);
    EXPECT_EQ(program_->wait(60s).status, 0);
    start({"--windowed"}, options);
    program_->send(SIGTERM);
    expect_clean_exit();

    std::set<int> left;
    for (const int pid : autolaunched_bus_processes()) {
        if (before.count(pid) == 0) left.insert(pid);
    }
    for (const int pid : left) ::kill(pid, SIGKILL);
    EXPECT_TRUE(left.empty()) << left.size() << " bus processes left running";
}

// The ride as the desktop's background, with no window manager, under a
// stacking one (openbox), a tiling one (i3), and under a compositing manager
// (which makes the X server report every window as visible).
class DesktopTest : public WindowTest {
  protected:
    enum class Surroundings { Bare, WindowManager, Tiling, Compositor };

    static const char* name_of(Surroundings surroundings) {
        switch (surroundings) {
            case Surroundings::Bare:
                return "no window manager";
            case Surroundings::WindowManager:
                return "openbox";
            case Surroundings::Tiling:
                return "i3";
            case Surroundings::Compositor:
                return "xcompmgr, no window manager";
        }
        return "";
    }

    // A fresh screen with `surroundings` running on it; false (and the
    // reason recorded) when they are not installed.
    bool set_up(Surroundings surroundings) {
        program_.reset();
        helper_.reset();
        screen_.emplace(SCREEN_W, SCREEN_H);
        switch (surroundings) {
            case Surroundings::Bare:
                return true;
            case Surroundings::WindowManager:
                return start_helper({"openbox", "--sm-disable"}, "WM_S0");
            case Surroundings::Tiling:
                return start_helper(i3_command(), "WM_S0");
            case Surroundings::Compositor:
                return start_helper({"xcompmgr"}, "_NET_WM_CM_S0");
        }
        return false;
    }

    // Starts `command` beside the program and waits until it owns
    // `selection` (empty: until it manages the windows, for a window manager
    // that owns none); false (and the reason recorded) when it is not
    // installed.
    bool start_helper(const std::vector<std::string>& command, const std::string& selection) {
        if (!std::filesystem::exists("/usr/bin/" + command.front())) {
            std::printf("%s is not installed; that case is left out\n", command.front().c_str());
            return false;
        }
        helper_.emplace(command, screen_->options());
        const bool up = wait_until(
            [&] {
                return selection.empty() ? window_manager_running(screen_->display())
                                         : selection_owned(screen_->display(), selection);
            },
            WINDOW_TIMEOUT, 10ms);
        EXPECT_TRUE(up) << command.front() << " did not take over the screen";
        return up;
    }

    // twm, placing new windows itself rather than waiting for the user to,
    // in the one font every X server has built in.
    std::vector<std::string> twm_command() {
        const std::filesystem::path config = configs_.path() / "twmrc";
        std::ofstream(config) << "RandomPlacement\n";
        for (const char* font :
             {"TitleFont", "ResizeFont", "MenuFont", "IconFont", "IconManagerFont"}) {
            std::ofstream(config, std::ios::app) << font << " \"fixed\"\n";
        }
        return {"twm", "-f", config.string()};
    }

    // i3 with a bar, and without the first-run dialog its own configuration
    // would open.
    std::vector<std::string> i3_command() {
        const std::filesystem::path config = configs_.path() / "config";
        std::ofstream(config) << "# i3 config file (v4)\nfont pango:monospace 8\n"
                                 "bar {\n    position bottom\n}\n";
        return {"i3", "-c", config.string()};
    }

    double cpu_over(std::chrono::milliseconds span) const {
        const double before = cpu_seconds(program_->pid());
        std::this_thread::sleep_for(span);
        return cpu_seconds(program_->pid()) - before;
    }

    ravelmoor::testing_support::TemporaryDirectory configs_;
    std::optional<Process> helper_;
};

// A window manager that has stopped never maps a window it manages; the
// saver, fullscreen or in a window, ends in one line rather than waiting for
// it without limit, drawing nothing and seeing no input.
TEST_F(DesktopTest, WindowManagerThatNeverAnswersEndsTheSaverInOneLine) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--windowed"}, std::vector<std::string>{}}) {
        SCOPED_TRACE(args.empty() ? "fullscreen" : args.front());
        if (!set_up(Surroundings::WindowManager)) return;
        ASSERT_TRUE(helper_->stop());
        ProcessOptions options = screen_->options();
        options.working_dir = sandbox_.dir();
        program_.emplace(sandbox_.command(args), options);
        const ProcessResult result = program_->wait(EXIT_TIMEOUT + 10s);
        helper_->resume();
        EXPECT_FALSE(result.timed_out) << "still waiting for the window manager";
        EXPECT_TRUE(exited_with(result, 1));
        EXPECT_EQ(result.err, "ravelmoor: the window manager did not show the window within 5 s\n");
    }
}

// Below every window, those opened before it and after it alike, also once
// it has been clicked; keys, clicks and pointer moves reach it without
// ending it, and it never takes the keyboard. SIGHUP (the session's end) and
// SIGINT end it with status 0, as SIGTERM does below.
TEST_F(DesktopTest, LiesBelowEveryWindowAndOnlyASignalEndsIt) {
    for (const auto& [surroundings, stop] :
         {std::pair{Surroundings::Bare, SIGHUP}, {Surroundings::WindowManager, SIGINT}}) {
        SCOPED_TRACE(name_of(surroundings));
        if (!set_up(surroundings)) continue;
        TestHost before(screen_->display(), 300, 200);
        const std::string window = start({"--root"});
        ASSERT_FALSE(window.empty());
        EXPECT_EQ(screen_->geometry(window), (WindowGeometry{0, 0, SCREEN_W, SCREEN_H}));
        TestHost after(screen_->display(), 300, 200);
        after.move(SCREEN_W - 400, SCREEN_H - 300);
        // Both whole once the window manager has placed the second, then
        // the ride shows around them, moving, and they stay whole.
        EXPECT_TRUE(wait_until([&] { return before.shows_whole() && after.shows_whole(); },
                               WINDOW_TIMEOUT, 50ms));
        ASSERT_TRUE(wait_for_new_frames(window, 2)) << program_->wait(1s).err;
        EXPECT_TRUE(before.shows_whole());
        EXPECT_TRUE(after.shows_whole());

        screen_->move_pointer(SCREEN_W / 2, SCREEN_H / 2);
        // A window manager's own menus may answer the other buttons there.
        screen_->click(1);
        screen_->press_key("a");
        screen_->move_pointer(SCREEN_W / 2 + 200, SCREEN_H / 2 - 150);
        screen_->press_key("Escape");
        ASSERT_TRUE(wait_for_new_frames(window, 2)) << "input ended it";
        EXPECT_TRUE(program_->running());
        EXPECT_NE(keyboard_focus(screen_->display()), std::stoul(window));
        EXPECT_TRUE(before.shows_whole()) << "a click raised it";
        EXPECT_TRUE(after.shows_whole()) << "a click raised it";
        program_->send(stop);
        expect_clean_exit();
    }
}

// Wholly covered (a window over the whole screen, fullscreen under a window
// manager), it draws nothing; a cover it can be seen through does not count;
// once uncovered it draws again. Covered and uncovered are compared in the
// same run, so a slow machine cannot pass for a quiet one.
TEST_F(DesktopTest, DrawsNothingWhileWhollyCoveredAndDrawsAgainWhenUncovered) {
    // The span is the measurement, not a wait for anything.
    constexpr auto SPAN = 2s;
    for (const Surroundings surroundings :
         {Surroundings::Bare, Surroundings::WindowManager, Surroundings::Compositor}) {
        SCOPED_TRACE(name_of(surroundings));
        if (!set_up(surroundings)) continue;
        const std::string window = start({"--root"});
        ASSERT_FALSE(window.empty());
        ASSERT_TRUE(wait_for_picture(window)) << program_->wait(1s).err;
        const double shown_cpu = cpu_over(SPAN);

        std::optional<TestHost> cover;
        cover.emplace(screen_->display(), SCREEN_W, SCREEN_H);
        if (surroundings == Surroundings::WindowManager) {
            cover->ask_fullscreen();
            const std::string id = std::to_string(cover->window());
            ASSERT_TRUE(wait_until(
                [&] {
                    return screen_->geometry(id) == WindowGeometry{0, 0, SCREEN_W, SCREEN_H};
                },
                WINDOW_TIMEOUT, 10ms))
                << "the window manager did not make the cover fullscreen";
        }
        // The cover is in place; that the saver has seen so shows only in
        // the CPU time measured next, and this margin keeps the frames it
        // draws before it notices out of that span.
        std::this_thread::sleep_for(200ms);
        const double covered_cpu = cpu_over(SPAN);
        EXPECT_LT(covered_cpu * 5, shown_cpu)
            << "covered " << covered_cpu << " s, shown " << shown_cpu << " s of CPU";
        std::printf("%s: %.2f s of CPU shown, %.2f s covered, over %.1f s each\n",
                    name_of(surroundings), shown_cpu, covered_cpu,
                    std::chrono::duration<double>(SPAN).count());

        if (surroundings == Surroundings::Compositor) {
            cover->set_opacity(0x80000000);
            // The compositor keeps every window's own pixels, so frames
            // drawn beneath the cover can be read back.
            ASSERT_TRUE(wait_for_new_frames(window, 2)) << "it stopped behind a translucent cover";
            EXPECT_GT(cpu_over(SPAN) * 3, shown_cpu) << "it drew behind a translucent cover, "
                                                        "but not at its pace";
            cover->set_opacity(0xFFFFFFFF);
        }
        cover.reset();
        EXPECT_TRUE(wait_for_new_frames(window, 2)) << "it did not draw again once uncovered";
        program_->send(SIGTERM);
        expect_clean_exit();
    }
}

// Under each manager the tests can start, windows opened before and after
// the background stay whole on screen, below them lies the background and
// nothing else, and it covers its monitor exactly. Where the two windows
// leave the desktop bare it draws around them; where they fill it (i3 tiles
// them over the whole workspace, its bar the rest) it draws nothing. With
// the windows gone the ride shows and moves under every one.
TEST_F(DesktopTest, StaysBelowEveryManagersWindowsAndDrawsOnlyWhereItIsSeen) {
    constexpr auto SPAN = 3s;
    for (const Surroundings surroundings :
         {Surroundings::Bare, Surroundings::WindowManager, Surroundings::Tiling}) {
        SCOPED_TRACE(name_of(surroundings));
        if (!set_up(surroundings)) continue;
        std::optional<TestHost> before;
        before.emplace(screen_->display(), 300, 200);
        const std::string window = start({"--root"});
        ASSERT_FALSE(window.empty());
        std::optional<TestHost> after;
        after.emplace(screen_->display(), 300, 200);
        after->move(SCREEN_W - 400, SCREEN_H - 300);
        const auto settled = [&] {
            return screen_->geometry(window) == WindowGeometry{0, 0, SCREEN_W, SCREEN_H} &&
                   lies_lowest(screen_->display(), std::stoul(window)) && before->shows_whole() &&
                   after->shows_whole();
        };
        ASSERT_TRUE(wait_until(settled, WINDOW_TIMEOUT, 50ms))
            << "at " << screen_->geometry(window).x << "," << screen_->geometry(window).y
            << ", lowest " << lies_lowest(screen_->display(), std::stoul(window))
            << ", first window whole " << before->shows_whole() << ", second window whole "
            << after->shows_whole();
        const bool workspace_full = surroundings == Surroundings::Tiling;
        double covered_cpu = 0.0;
        if (workspace_full) {
            covered_cpu = cpu_over(SPAN);
        } else {
            ASSERT_TRUE(wait_for_new_frames(window, 2)) << program_->wait(1s).err;
        }
        EXPECT_TRUE(settled()) << "drawn over a window";

        before.reset();
        after.reset();
        ASSERT_TRUE(wait_for_new_frames(window, 2)) << "with the windows gone it did not move";
        if (workspace_full) {
            const double shown_cpu = cpu_over(SPAN);
            // Counted in 10 ms ticks, and covered it still takes the news of
            // i3's windows and bar: drawing unseen would cost as much as shown.
            EXPECT_LT(covered_cpu * 3, shown_cpu)
                << "covered " << covered_cpu << " s, shown " << shown_cpu << " s of CPU";
        }
        program_->send(SIGTERM);
        expect_clean_exit();
    }
}

// A window cut to a grid of holes lies over the whole background: the ride
// shows through every hole, so it goes on drawing there.
TEST_F(DesktopTest, AWindowWithHolesDoesNotStopIt) {
    for (const Surroundings surroundings : {Surroundings::Bare, Surroundings::WindowManager}) {
        SCOPED_TRACE(name_of(surroundings));
        if (!set_up(surroundings)) continue;
        const std::string window = start({"--root"});
        ASSERT_FALSE(window.empty());
        ASSERT_TRUE(wait_for_picture(window)) << program_->wait(1s).err;
        TestHost grid(screen_->display(), SCREEN_W, SCREEN_H, TestHost::Kind::UnmanagedPicture);
        grid.cut_holes(40, 80);
        // Seen through the holes alone: the grid's own pixels never change.
        EXPECT_TRUE(wait_for_new_frames(window, 3)) << "it stopped under a window with holes";
        EXPECT_TRUE(lies_lowest(screen_->display(), std::stoul(window)));
        program_->send(SIGTERM);
        expect_clean_exit();
    }
}

// Whoever moves, hides or undercuts the background (no window manager runs
// to blame: a script, another program), it puts itself back at once.
TEST_F(DesktopTest, PutsItselfBackWhenMovedHiddenOrUndercut) {
    const std::string window = start({"--root"});
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(wait_for_picture(window)) << program_->wait(1s).err;
    TestHost other(screen_->display(), 300, 200);
    const auto in_place = [&] {
        return screen_->geometry(window) == WindowGeometry{0, 0, SCREEN_W, SCREEN_H} &&
               lies_lowest(screen_->display(), std::stoul(window)) && other.shows_whole();
    };
    ASSERT_TRUE(wait_until(in_place, WINDOW_TIMEOUT, 20ms));
    const auto xdotool = [&](std::vector<std::string> args) {
        args.insert(args.begin(), "xdotool");
        EXPECT_EQ(run(args, screen_->options(), EXIT_TIMEOUT).status, 0);
    };
    struct Case {
        const char* name;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"moved",
         [&] {
             xdotool({"windowmove", window, "2", "29"});
         }},
        {"resized",
         [&] {
             xdotool({"windowsize", window, "640", "480"});
         }},
        {"hidden",
         [&] {
             xdotool({"windowunmap", window});
         }},
        {"a window put below it", [&] { other.lower(); }},
    };
    for (const Case& c : cases) {
        c.act();
        EXPECT_TRUE(wait_until(in_place, WINDOW_TIMEOUT, 20ms)) << c.name;
        EXPECT_TRUE(wait_for_new_frames(window, 2)) << c.name;
    }
    program_->send(SIGTERM);
    expect_clean_exit();
}

// A window manager that dies (killed, or replaced in a hurry) and another
// that starts after it leave the background over its monitor, below every
// window, and drawing.
TEST_F(DesktopTest, BackInPlaceAfterItsWindowManagerDiesAndAnotherStarts) {
    struct Case {
        const char* name;
        std::vector<std::string> first;
    };
    for (const Case& c :
         {Case{"twm, then openbox", twm_command()}, Case{"i3, then openbox", i3_command()}}) {
        SCOPED_TRACE(c.name);
        if (!set_up(Surroundings::Bare)) continue;
        const std::string window = start({"--root"});
        ASSERT_FALSE(window.empty());
        ASSERT_TRUE(wait_for_picture(window)) << program_->wait(1s).err;
        if (!start_helper(c.first, "")) continue;
        TestHost managed(screen_->display(), 300, 200);
        ASSERT_TRUE(wait_until([&] { return managed.shows_whole(); }, WINDOW_TIMEOUT, 50ms));
        helper_->send(SIGKILL);
        EXPECT_FALSE(helper_->wait(EXIT_TIMEOUT).timed_out);
        if (!start_helper({"openbox", "--sm-disable"}, "WM_S0")) continue;
        // i3 left it as large as its workspace.
        managed.resize(300, 200);
        const auto in_place = [&] {
            return screen_->geometry(window) == WindowGeometry{0, 0, SCREEN_W, SCREEN_H} &&
                   lies_lowest(screen_->display(), std::stoul(window)) && managed.shows_whole();
        };
        EXPECT_TRUE(wait_until(in_place, WINDOW_TIMEOUT, 50ms))
            << "at " << screen_->geometry(window).x << "," << screen_->geometry(window).y;
        EXPECT_TRUE(wait_for_new_frames(window, 2));
        program_->send(SIGTERM);
        expect_clean_exit();
    }
}

// In a Wayland session the background is the compositor's to give, never a
// window through its Xwayland, which would lie over everything: a working
// DISPLAY beside a compositor that cannot be reached is still one line.
TEST_F(DesktopTest, WaylandSessionIsNeverServedThroughX11) {
    ProcessOptions options = screen_->options();
    options.env["WAYLAND_DISPLAY"] = "wayland-ravelmoor-test";
    options.env["XDG_RUNTIME_DIR"] = sandbox_.dir().string();
    options.working_dir = sandbox_.dir();
    const ProcessResult result = run(sandbox_.command({"-root"}), options, EXIT_TIMEOUT);
    EXPECT_TRUE(exited_with(result, 1));
    EXPECT_EQ(result.err,
              "ravelmoor: no display (cannot connect to WAYLAND_DISPLAY=wayland-ravelmoor-test: "
              "No such file or directory)\n");
}

// An X server with two screens: with DISPLAY naming the second, every mode
// draws there, ends there as it should, and leaves the first screen alone.
TEST(SecondScreenTest, EveryModeDrawsOnTheScreenDisplayNames) {
    if (!VirtualScreen::available()) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    const VirtualScreen server(std::vector<ScreenSize>{{800, 600}, {640, 480}});
    const ProgramSandbox sandbox(Painting::Generated);
    const std::string first = server.display() + ".0";
    const std::string second = server.display() + ".1";
    struct Case {
        std::string name;
        std::vector<std::string> args;
        bool ends_on_input;
    };
    const std::vector<Case> cases = {
        {"windowed", {"--windowed"}, true},
        {"fullscreen", {}, true},
        {"desktop background", {"--root"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProcessOptions options = server.options();
        options.env["DISPLAY"] = second;
        options.working_dir = sandbox.dir();
        Process program(sandbox.command(c.args), options);
        bool shown = false;
        wait_until(
            [&] {
                shown = covered_by_a_picture(screen_picture(second));
                return shown || !program.running();
            },
            PICTURE_TIMEOUT, 100ms);
        EXPECT_TRUE(shown) << "the second screen never showed the ride";
        const Picture untouched = screen_picture(first);
        EXPECT_TRUE(std::all_of(untouched.pixels.begin(), untouched.pixels.end(),
                                [&](std::uint32_t pixel) { return pixel == untouched.pixels[0]; }))
            << "something was drawn on the first screen";
        if (c.ends_on_input) {
            // Onto the second screen's window, where the key goes without
            // a window manager to give it the keyboard. A press ends the run
            // within the pointer grace period too, and the picture seen
            // above says the saver is taking input.
            ProcessOptions xdotool = options;
            xdotool.working_dir.clear();
            run({"xdotool", "mousemove", "--screen", "1", "320", "240"}, xdotool);
            run({"xdotool", "key", "a"}, xdotool);
        } else {
            program.send(SIGTERM);
        }
        const ProcessResult result = program.wait(EXIT_TIMEOUT);
        EXPECT_FALSE(result.timed_out) << "the saver kept running";
        EXPECT_TRUE(exited_with(result, 0)) << result.err;
    }
}

}  // namespace
}  // namespace e2e
