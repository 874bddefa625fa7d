// The real program in a real window, on an X server of the test's own.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <optional>
#include <thread>

#include "e2e/sandbox.h"
#include "e2e/virtual_screen.h"
#include "support/png_files.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

constexpr int SCREEN_W = 1280;
constexpr int SCREEN_H = 800;
constexpr auto WINDOW_TIMEOUT = 15s;
constexpr auto EXIT_TIMEOUT = 10s;
// Comfortably past the saver's 0.6 s grace period, counted from the window's
// appearance, which comes before the scene is built and the clock starts (a
// sanitized build on a busy machine takes its time over the scene).
constexpr auto PAST_GRACE = 3s;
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

    void expect_clean_exit() {
        const ProcessResult result = program_->wait(EXIT_TIMEOUT);
        EXPECT_FALSE(result.timed_out) << "the saver kept running";
        EXPECT_TRUE(result.exited) << "ended by signal " << result.signal;
        EXPECT_EQ(result.status, 0) << result.err;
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
    std::this_thread::sleep_for(PAST_GRACE);
    screen_->move_pointer(500, 300);  // fixes the reference, however far it jumped
    std::this_thread::sleep_for(200ms);
    // The jitter stays inside one 6-pixel box, so even a reference fixed late,
    // at any of these points, keeps every other within 6 pixels of it.
    for (const auto& [x, y] :
         {std::pair{506, 306}, {500, 306}, {506, 300}, {503, 303}, {500, 300}}) {
        screen_->move_pointer(x, y);
        std::this_thread::sleep_for(100ms);
    }
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(program_->running()) << "six pixels of jitter ended the saver";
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
        EXPECT_TRUE(result.exited) << "ended by signal " << result.signal;
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "ravelmoor: lost the display\n");
    }
}

TEST_F(WindowTest, SigtermInTheFramesEndsTheRunLikeAQuitRequest) {
    ASSERT_FALSE(start({"--windowed"}).empty());
    std::this_thread::sleep_for(PAST_GRACE);
    program_->send(SIGTERM);
    expect_clean_exit();
}

// While a large painting is still being decoded, Ctrl-C ends the saver at
// once, as a normal end: nothing has been drawn that it could cut short.
TEST_F(WindowTest, CtrlCDuringStartUpEndsItAtOnce) {
    ravelmoor::testing_support::write_black_png(sandbox_.painting(), 16384, 4096);
    ASSERT_FALSE(start({"--windowed"}).empty());
    program_->send(SIGINT);
    const ProcessResult result = program_->wait(1s);
    EXPECT_FALSE(result.timed_out) << "the saver finished its start-up first";
    EXPECT_TRUE(result.exited) << "ended by signal " << result.signal;
    EXPECT_EQ(result.status, 0);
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

}  // namespace
}  // namespace e2e
