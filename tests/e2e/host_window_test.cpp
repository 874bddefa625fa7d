// The real program in a window it did not create, the way screen lockers and
// screensaver daemons run their savers: a test host makes the window on an X
// server of the test's own, names it to the program, reads back what the
// program drew, resizes it, sends it input and ends it.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "e2e/sandbox.h"
#include "e2e/test_host.h"
#include "e2e/virtual_screen.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

constexpr int SCREEN_W = 1280;
constexpr int SCREEN_H = 800;
constexpr int HOST_W = 320;
constexpr int HOST_H = 200;
// Generous for a sanitized build on a busy machine: the program starts, loads
// the painting and builds its scene before the first frame.
constexpr auto PICTURE_TIMEOUT = 20s;
constexpr auto EXIT_TIMEOUT = 5s;

std::string hex(unsigned long id) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lX", id);
    return text;
}

class HostWindowTest : public testing::Test {
  protected:
    void SetUp() override {
        if (!VirtualScreen::available()) GTEST_SKIP() << "Xvfb or xdotool is not installed";
        screen_.emplace(SCREEN_W, SCREEN_H);
        host_.emplace(screen_->display(), HOST_W, HOST_H);
    }

    ProcessOptions options(const std::optional<std::string>& window_variable) const {
        ProcessOptions options = screen_->options();
        // The program must find X11 by itself, as it does under a real host.
        options.env["SDL_VIDEODRIVER"] = std::nullopt;
        options.env["XSCREENSAVER_WINDOW"] = window_variable;
        options.working_dir = sandbox_.dir();
        return options;
    }

    void start(const std::vector<std::string>& args,
               const std::optional<std::string>& window_variable) {
        program_.emplace(sandbox_.command(args), options(window_variable));
    }

    // Polls the host's window until the program has drawn over all of it.
    bool wait_for_picture() {
        const auto deadline = std::chrono::steady_clock::now() + PICTURE_TIMEOUT;
        while (std::chrono::steady_clock::now() < deadline) {
            if (covered_by_a_picture(host_->picture())) return true;
            if (!program_->running()) return false;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }

    // Waits for `frames` pictures drawn after this call: the host clears its
    // window each time, and only a later frame covers it again. A frame the
    // program draws after input or an X event has reached it shows that it
    // has taken it in and is still running.
    bool wait_for_fresh_pictures(int frames) {
        for (int i = 0; i < frames; ++i) {
            host_->clear();
            if (!wait_for_picture()) return false;
        }
        return true;
    }

    void expect_clean_exit() {
        const ProcessResult result = program_->wait(EXIT_TIMEOUT);
        EXPECT_FALSE(result.timed_out) << "the saver kept running";
        EXPECT_TRUE(exited_with(result, 0));
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "");
    }

    void expect_death_by(int signal) {
        const ProcessResult result = program_->wait(EXIT_TIMEOUT);
        EXPECT_FALSE(result.timed_out) << "the saver kept running";
        EXPECT_FALSE(result.exited) << "exited with status " << result.status;
        EXPECT_EQ(result.signal, signal);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "");
    }

    ProgramSandbox sandbox_{Painting::Generated};
    std::optional<VirtualScreen> screen_;
    std::optional<TestHost> host_;
    // Declared last, so the program goes before its window and its server.
    std::optional<Process> program_;
};

// Every way a host names its window, each run ended by another of the
// signals hosts send. A host tells a stop it asked for from a failure by
// reaping a saver killed by its own signal; xsecurelock's SIGUSR1 only asks
// for a fresh start and is answered with status 0.
TEST_F(HostWindowTest, DrawsThePaintingIntoTheNamedWindowAndEndsOnEachSignal) {
    const unsigned long id = host_->window();
    struct Case {
        std::string name;
        std::vector<std::string> args;
        std::optional<std::string> variable;
        int signal;
        bool dies_of_it;
    };
    const Case cases[] = {
        {"variable in decimal", {}, std::to_string(id), SIGTERM, true},
        {"variable in hex, as xscreensaver passes it", {"-root"}, hex(id), SIGHUP, true},
        {"flag, as a settings preview passes it",
         {"--root", "--window-id", hex(id)},
         {},
         SIGUSR1,
         false},
        {"flag in capitals wins over the variable",
         {"-WINDOW-ID", std::to_string(id), "--fps"},
         "0xBAD",
         SIGINT,
         true},
        {"xscreensaver's command line", {"--root", "--fps"}, hex(id), SIGTERM, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host_->clear();
        start(c.args, c.variable);
        ASSERT_TRUE(wait_for_picture()) << program_->wait(1s).err;
        program_->send(c.signal);
        if (c.dies_of_it) {
            expect_death_by(c.signal);
        } else {
            expect_clean_exit();
        }
    }
}

// A signal that reaches the program before its first instruction, as from a
// host that signals its saver the moment it has started it, is answered as
// documented, never by the signal's default action (SIGUSR1's kills).
TEST_F(HostWindowTest, SignalPendingAtStartEndsItAsDocumented) {
    const std::string id = hex(host_->window());
    struct Case {
        std::string name;
        std::vector<std::string> args;
        std::optional<std::string> variable;
        int signal;
        bool dies_of_it;
    };
    const Case cases[] = {
        {"USR1, host window", {}, id, SIGUSR1, false},
        {"TERM, host window", {}, id, SIGTERM, true},
        {"HUP, host window", {"--window-id", id}, {}, SIGHUP, true},
        {"USR1, windowed", {"--windowed"}, {}, SIGUSR1, false},
        {"TERM, windowed", {"--windowed"}, {}, SIGTERM, false},
        {"HUP, fullscreen", {}, {}, SIGHUP, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProcessOptions pending = options(c.variable);
        pending.pending_signals = {c.signal};
        program_.emplace(sandbox_.command(c.args), pending);
        if (c.dies_of_it) {
            expect_death_by(c.signal);
        } else {
            expect_clean_exit();
        }
    }
}

// With the host's "Show frame rate" the lower-left corner carries the
// readout: white text on a box that dims the painting beneath it.
TEST_F(HostWindowTest, ShowsTheFrameRateInTheLowerLeftCorner) {
    host_->resize(640, 360);
    start({"--root", "--fps"}, hex(host_->window()));
    ASSERT_TRUE(wait_for_picture()) << program_->wait(1s).err;
    // At 360 rows the font is at scale 1: two lines of 7 rows and 2 between,
    // 2 pixels of padding, 3 of margin.
    const int top = 360 - 3 - 20;
    int white = 0;
    int dark = 0;
    const auto read_corner = [&] {
        const Picture picture = host_->picture();
        white = 0;
        dark = 0;
        if (picture.height != 360) return false;
        for (int y = top; y < 360 - 3; ++y) {
            for (int x = 3; x < 3 + 50; ++x) {
                const std::uint32_t pixel = picture.at(x, y);
                const unsigned r = pixel >> 16 & 0xFF;
                const unsigned g = pixel >> 8 & 0xFF;
                const unsigned b = pixel & 0xFF;
                if (r == 255u && g == 255u && b == 255u) {
                    ++white;
                } else if (std::max({r, g, b}) <= 80u) {
                    ++dark;
                }
            }
        }
        return white > 60 && white + dark == 20 * 50;
    };
    // The figures, and the box their width asks for, come once the first
    // full second is counted.
    wait_until(read_corner, PICTURE_TIMEOUT, 100ms);
    EXPECT_GT(white, 60) << "no text in the corner";
    EXPECT_EQ(white + dark, 20 * 50) << "the corner is not the readout's box";
    program_->send(SIGTERM);
    expect_death_by(SIGTERM);
}

TEST_F(HostWindowTest, PictureFillsTheWindowAfterTheHostResizesIt) {
    start({}, hex(host_->window()));
    ASSERT_TRUE(wait_for_picture()) << program_->wait(1s).err;
    // Growing uncovers pixels the old scene never reached; shrinking, then
    // a shape of another aspect, must not leave the old frame's size behind.
    for (const auto& [width, height] : {std::pair{640, 400}, {160, 100}, {300, 500}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        host_->resize(width, height);
        ASSERT_TRUE(wait_for_picture());
        const Picture picture = host_->picture();
        EXPECT_EQ(picture.width, width);
        EXPECT_EQ(picture.height, height);
    }
    program_->send(SIGTERM);
    expect_death_by(SIGTERM);
}

// The painting is held open from the start: removed, or replaced by
// something else, after the saver started, the scene a resize rebuilds still
// comes from the painting the saver started with.
TEST_F(HostWindowTest, ResizeAfterThePaintingIsRemovedStillRebuildsTheScene) {
    start({}, hex(host_->window()));
    ASSERT_TRUE(wait_for_picture()) << program_->wait(1s).err;
    std::filesystem::remove(sandbox_.painting());
    host_->resize(400, 250);
    ASSERT_TRUE(wait_for_picture()) << program_->wait(1s).err;
    std::filesystem::create_directory(sandbox_.painting());
    host_->resize(500, 300);
    ASSERT_TRUE(wait_for_picture()) << program_->wait(1s).err;
    EXPECT_EQ(host_->picture().width, 500);
    program_->send(SIGTERM);
    expect_death_by(SIGTERM);
}

TEST_F(HostWindowTest, InputOnTheWindowDoesNotEndIt) {
    start({}, std::to_string(host_->window()));
    ASSERT_TRUE(wait_for_picture()) << program_->wait(1s).err;
    // Past the fullscreen saver's pointer grace period, so motion would count.
    // The grace runs on the saver's clock from its first frame: only time
    // passes it.
    std::this_thread::sleep_for(1s);
    screen_->move_pointer(100, 100);
    screen_->move_pointer(250, 180);
    screen_->click(1);
    screen_->press_key("space");
    ASSERT_TRUE(wait_for_fresh_pictures(2)) << program_->wait(1s).err;
    program_->send(SIGTERM);
    expect_death_by(SIGTERM);
}

// A host destroys the window while it signals its saver; the drawing that
// meets the vanished window must end the program quietly, every time.
TEST_F(HostWindowTest, DestroyedWindowEndsItWithZeroAndNoXError) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        if (round > 0) host_.emplace(screen_->display(), HOST_W, HOST_H);
        start({}, std::to_string(host_->window()));
        ASSERT_TRUE(wait_for_picture()) << program_->wait(1s).err;
        host_->destroy_window();
        expect_clean_exit();
    }
}

// The host may destroy its window at any moment: while the program takes it
// over, builds its scene or draws its first frames, or just after a resize,
// when SDL replaces its image and graphics context. Errors about those
// resources (BadGC, BadMatch...), some met only as SDL closes its connection,
// mean the same as the window's own: the host has ended us.
TEST_F(HostWindowTest, WindowDestroyedAtAnyMomentEndsItQuietly) {
    const int delays_ms[] = {0, 1, 3, 10, 30, 60, 100, 200, 400};
    for (const bool after_resize : {false, true}) {
        for (const int delay_ms : delays_ms) {
            SCOPED_TRACE((after_resize ? "after a resize, " : "during start-up, ") +
                         std::to_string(delay_ms) + " ms");
            host_.emplace(screen_->display(), HOST_W, HOST_H);
            start({}, hex(host_->window()));
            if (after_resize) {
                ASSERT_TRUE(wait_for_picture()) << program_->wait(1s).err;
                host_->resize(HOST_W * 2, HOST_H * 2);
            } else {
                ASSERT_TRUE(host_->wait_for_follower(PICTURE_TIMEOUT)) << program_->wait(1s).err;
            }
            // The delay is the moment under test, not a wait for a state.
            std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
            host_->destroy_window();
            expect_clean_exit();
        }
    }
}

// A settings dialog closing with its preview: the window is hidden (covered
// by the dialog's other windows, unmapped, or its frame unmapped) and then
// destroyed. No drawing meets the vanished window then; the server's news of
// it must end the run all the same, with 0 and within a second or so.
TEST_F(HostWindowTest, WindowDestroyedWhileHiddenEndsItWithZero) {
    struct Case {
        const char* name;
        void (TestHost::*hide)();
    };
    const Case cases[] = {{"covered", &TestHost::cover},
                          {"unmapped", &TestHost::unmap},
                          {"frame unmapped", &TestHost::unmap_frame}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host_.emplace(screen_->display(), HOST_W, HOST_H, TestHost::Kind::FramedPicture);
        start({}, hex(host_->window()));
        ASSERT_TRUE(wait_for_picture()) << program_->wait(1s).err;
        ((*host_).*c.hide)();
        // Long enough for the watch to see it hidden and stop drawing. A
        // hidden window shows nothing, so its stopping cannot be watched for;
        // were it late, the drawing would meet the vanished window and end the
        // run the other way.
        std::this_thread::sleep_for(300ms);
        const auto destroyed = std::chrono::steady_clock::now();
        host_->destroy_window();
        expect_clean_exit();
        std::printf(
            "%s: ended %.2f s after the window was destroyed\n", c.name,
            std::chrono::duration<double>(std::chrono::steady_clock::now() - destroyed).count());
    }
}

// A host may move its window to a fresh parent and destroy the old one at
// once, again and again; the watch on the window's ancestors then meets
// parents that are gone, which says nothing about the window itself.
TEST_F(HostWindowTest, WindowMovedThroughVanishingParentsKeepsItDrawing) {
    start({}, hex(host_->window()));
    ASSERT_TRUE(wait_for_picture()) << program_->wait(1s).err;
    host_->move_through_fresh_parents(300);
    ASSERT_TRUE(wait_for_fresh_pictures(2))
        << "no frame after the moves; " << program_->wait(1s).err;
    program_->send(SIGTERM);
    expect_death_by(SIGTERM);
}

// Nobody sees more of a window than its screen; one grown far past it would
// take gigabytes and half a minute per rebuild. Refused in one line, at the
// start and when the host resizes it so, before any of that is built.
TEST_F(HostWindowTest, WindowLargerThanItsScreenIsRefusedInOneLine) {
    const auto expect_refusal = [&](const ProcessResult& result) {
        EXPECT_FALSE(result.timed_out) << "the saver kept running";
        EXPECT_TRUE(exited_with(result, 1));
        EXPECT_EQ(lines_of(result.err).size(), 1u) << result.err;
        EXPECT_NE(result.err.find("is 20000\xC3\x97"
                                  "20000, larger than its 1280\xC3\x97"
                                  "800 screen"),
                  std::string::npos)
            << result.err;
        EXPECT_LT(result.peak_rss_kb, 512 * 1024) << "it built for the whole window";
    };
    {
        SCOPED_TRACE("resized");
        start({}, hex(host_->window()));
        ASSERT_TRUE(wait_for_picture()) << program_->wait(1s).err;
        host_->resize(20000, 20000);
        expect_refusal(program_->wait(EXIT_TIMEOUT));
    }
    {
        SCOPED_TRACE("at the start");
        host_->resize(20000, 20000);
        start({}, hex(host_->window()));
        expect_refusal(program_->wait(EXIT_TIMEOUT));
    }
}

// An unmapped window or one wholly under another is not drawn into; the
// program idles until it shows again, then draws at once.
TEST_F(HostWindowTest, HiddenWindowIsNotDrawnInto) {
    // Large enough that drawing shows in the program's CPU time.
    host_.emplace(screen_->display(), SCREEN_W, SCREEN_H, TestHost::Kind::FramedPicture);
    start({}, hex(host_->window()));
    ASSERT_TRUE(wait_for_picture()) << program_->wait(1s).err;
    // CPU time is compared over spans of equal length: the span is the
    // measurement, not a wait for anything.
    constexpr auto SPAN = 2s;
    const auto cpu_over_span = [&] {
        const double before = cpu_seconds(program_->pid());
        std::this_thread::sleep_for(SPAN);
        return cpu_seconds(program_->pid()) - before;
    };
    struct Case {
        const char* name;
        void (TestHost::*hide)();
        void (TestHost::*show)();
    };
    const Case cases[] = {{"unmapped", &TestHost::unmap, &TestHost::map},
                          {"frame unmapped", &TestHost::unmap_frame, &TestHost::map_frame},
                          {"covered", &TestHost::cover, &TestHost::uncover}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double shown_cpu = cpu_over_span();
        ((*host_).*c.hide)();
        // The server has hidden it; that the saver has seen so shows only in
        // the CPU time measured next. A margin keeps the frames it draws
        // before it notices out of that span, and the threefold slack below
        // absorbs any it draws late.
        std::this_thread::sleep_for(200ms);
        const double hidden_cpu = cpu_over_span();
        EXPECT_LT(hidden_cpu * 3, shown_cpu)
            << "hidden " << hidden_cpu << " s, shown " << shown_cpu << " s of CPU";
        std::printf("%s: %.2f s of CPU shown, %.2f s hidden, over %.1f s each\n", c.name, shown_cpu,
                    hidden_cpu, std::chrono::duration<double>(SPAN).count());
        host_->clear();
        ((*host_).*c.show)();
        // Cleared while hidden, so only drawing after it shows covers it again.
        ASSERT_TRUE(wait_for_picture()) << program_->wait(1s).err;
    }
    program_->send(SIGTERM);
    expect_death_by(SIGTERM);
}

// A window that cannot show a frame is refused before anything is drawn, in
// one line that names it.
TEST_F(HostWindowTest, UnusableWindowIsRefusedInOneLineNamingIt) {
    const auto expect_refusal = [&](const std::string& display, unsigned long id,
                                    const std::string& reason) {
        ProcessOptions options_here = options(hex(id));
        options_here.env["DISPLAY"] = display;
        const ProcessResult result = sandbox_.run({}, options_here, 20s);
        EXPECT_TRUE(exited_with(result, 1));
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(lines_of(result.err).size(), 1u) << result.err;
        EXPECT_EQ(result.err.rfind("ravelmoor: window \"" + hex(id) + "\"", 0), 0u) << result.err;
        EXPECT_NE(result.err.find(reason), std::string::npos) << result.err;
    };
    {
        SCOPED_TRACE("input-only");
        const TestHost input_only(screen_->display(), HOST_W, HOST_H,
                                  TestHost::Kind::InputOnlyWindow);
        expect_refusal(screen_->display(), input_only.window(), "input-only");
    }
    {
        // SDL has no pixel format for 10 bits a channel; refused before the
        // scene is built, not after.
        SCOPED_TRACE("30-bit");
        const VirtualScreen thirty_bit(640, 400, 30);
        const TestHost mapped(thirty_bit.display(), HOST_W, HOST_H);
        expect_refusal(thirty_bit.display(), mapped.window(), "30-bit");
    }
    {
        SCOPED_TRACE("8-bit colour map");
        const VirtualScreen eight_bit(640, 400, 8);
        const TestHost mapped(eight_bit.display(), HOST_W, HOST_H);
        expect_refusal(eight_bit.display(), mapped.window(), "8-bit");
    }
}

TEST_F(HostWindowTest, LostDisplayEndsWithOneLineAndStatusOne) {
    start({}, hex(host_->window()));
    ASSERT_TRUE(wait_for_picture()) << program_->wait(1s).err;
    // The host's own connection goes first, so that only the saver is left
    // to find the server dead.
    host_->abandon_window();
    screen_->kill_server();
    const ProcessResult result = program_->wait(EXIT_TIMEOUT);
    EXPECT_FALSE(result.timed_out) << "the saver kept running";
    EXPECT_TRUE(exited_with(result, 1));
    EXPECT_EQ(result.err, "ravelmoor: lost the display\n");
}

// Under a tight limit on open files the first connection that fails used to
// blame the window or the display, both fine; the line names the cause.
TEST_F(HostWindowTest, TooFewDescriptorsAreNamedAsTheCause) {
#if defined(__SANITIZE_ADDRESS__)
    // UBSan checks an object's type through a pipe of its own, which a limit
    // this tight leaves no room for; it then reports a false error.
    GTEST_SKIP() << "the sanitizers need descriptors of their own";
#endif
    const std::string id = hex(host_->window());
    struct Case {
        std::string limit;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"--nofile=6", {"--window-id", id}},
        {"--nofile=5", {"--window-id", id}},
        {"--nofile=5", {"--windowed"}},
        {"--nofile=5", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit + (c.args.empty() ? " fullscreen" : " " + c.args.front()));
        std::vector<std::string> argv{"prlimit", c.limit, "--"};
        for (const std::string& arg : sandbox_.command(c.args)) argv.push_back(arg);
        const ProcessResult result = run(argv, options({}), 20s);
        EXPECT_TRUE(exited_with(result, 1));
        EXPECT_EQ(lines_of(result.err).size(), 1u) << result.err;
        EXPECT_EQ(result.err.rfind("ravelmoor: too few file descriptors: the limit of ", 0), 0u)
            << result.err;
    }
}

TEST_F(HostWindowTest, BadIdFailsWithOneLineNamingIt) {
    // A window that existed once and is gone.
    std::optional<TestHost> gone(std::in_place, screen_->display(), 10, 10);
    const std::string gone_id = hex(gone->window());
    gone->destroy_window();
    struct Case {
        std::vector<std::string> args;
        std::optional<std::string> variable;
        std::string named;  // what the line must quote
    };
    const Case cases[] = {
        {{}, "0xZZ", "0xZZ"},
        {{}, "-1", "-1"},
        {{}, "12abc", "12abc"},
        {{"--window-id", "0x"}, {}, "0x"},
        {{"--window-id", ""}, {}, "\"\""},
        {{"--window-id", "99999999999999999999999"}, {}, "99999999999999999999999"},
        {{"--window-id"}, {}, "--window-id"},
        {{"--window-id", gone_id}, {}, gone_id},
        {{}, "0", "\"0\""},
        {{}, "0x20000000", "0x20000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        const ProcessResult result = sandbox_.run(c.args, options(c.variable), 10s);
        EXPECT_TRUE(exited_with(result, 1));
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err.rfind("ravelmoor: ", 0), 0u) << result.err;
        EXPECT_EQ(lines_of(result.err).size(), 1u) << result.err;
        EXPECT_NE(result.err.find(c.named), std::string::npos) << result.err;
    }
}

}  // namespace
}  // namespace e2e
