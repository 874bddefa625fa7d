// The saver on a display that answers its first connections and never a
// later one, as a server under load or at its limit of clients does: every
// connection it opens has a deadline, and it opens few. And on a server that
// stops answering while the saver draws: the wait has a deadline too.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>

#include "e2e/relay_display.h"
#include "e2e/sandbox.h"
#include "e2e/test_host.h"
#include "e2e/virtual_screen.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

constexpr auto PICTURE_TIMEOUT = 20s;
constexpr auto EXIT_TIMEOUT = 5s;

// Whether `window` shows a whole picture within PICTURE_TIMEOUT.
bool picture_shows(const VirtualScreen& screen, unsigned long window, Process& program) {
    const auto deadline = std::chrono::steady_clock::now() + PICTURE_TIMEOUT;
    while (std::chrono::steady_clock::now() < deadline && program.running()) {
        try {
            if (covered_by_a_picture(window_picture(screen.display(), window))) return true;
        } catch (const std::runtime_error&) {
            // Not readable yet.
        }
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

// SDL holds two connections; the saver needs one more for every watch it
// keeps, however many windows it opens. A server that answers no fourth
// connection still gets a saver that draws and stops when asked.
TEST(StalledDisplayTest, ThreeAnsweredConnectionsAreEnoughForEveryMode) {
    if (!VirtualScreen::available()) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    const VirtualScreen screen(1280, 800);
    const ProgramSandbox sandbox(Painting::Generated);
    struct Case {
        const char* name;
        bool host;
        std::vector<std::string> args;
    };
    const Case cases[] = {{"windowed", false, {"--windowed"}},
                          {"fullscreen", false, {}},
                          {"desktop background", false, {"--root"}},
                          {"host window", true, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<TestHost> host;
        std::vector<std::string> args = c.args;
        if (c.host) {
            host.emplace(screen.display(), 320, 200);
            args = {"--window-id", std::to_string(host->window())};
        }
        const RelayDisplay relay(screen.display(), 3);
        ProcessOptions options = screen.options();
        options.env["DISPLAY"] = relay.display();
        options.working_dir = sandbox.dir();
        Process program(sandbox.command(args), options);
        unsigned long window = 0;
        if (c.host) {
            window = host->window();
        } else if (const auto found = screen.find_window(program.pid(), PICTURE_TIMEOUT)) {
            window = std::stoul(*found);
        }
        ASSERT_NE(window, 0u) << "no window: " << program.wait(1s).err;
        EXPECT_TRUE(picture_shows(screen, window, program)) << program.wait(1s).err;
        program.send(SIGTERM);
        const ProcessResult result = program.wait(EXIT_TIMEOUT);
        EXPECT_FALSE(result.timed_out) << "the saver kept running";
        if (c.host) {
            EXPECT_EQ(result.signal, SIGTERM) << result.err;
        } else {
            EXPECT_TRUE(result.exited && result.status == 0) << result.err;
        }
        EXPECT_EQ(result.err, "");
    }
}

// An X server stopped while the saver draws (SIGSTOP, as a debugger or a
// swamped machine holds it): the saver waits for it no longer than the
// display's limit of 5 s, then ends in one line, in each mode that waits for
// the server to take its frames.
TEST(StalledDisplayTest, ServerStoppedMidRunEndsTheRunInOneLine) {
    if (!VirtualScreen::available()) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    const ProgramSandbox sandbox(Painting::Generated);
    const std::vector<std::string> runs[] = {{"--windowed"}, {}};
    for (const std::vector<std::string>& args : runs) {
        SCOPED_TRACE(args.empty() ? "fullscreen" : "windowed");
        VirtualScreen screen(1280, 800);
        ProcessOptions options = screen.options();
        options.working_dir = sandbox.dir();
        Process program(sandbox.command(args), options);
        const auto found = screen.find_window(program.pid(), PICTURE_TIMEOUT);
        ASSERT_TRUE(found) << "no window: " << program.wait(1s).err;
        ASSERT_TRUE(picture_shows(screen, std::stoul(*found), program)) << program.wait(1s).err;
        screen.stop_server();
        const ProcessResult result = program.wait(15s);
        screen.continue_server();
        EXPECT_FALSE(result.timed_out) << "still waiting for the stopped server";
        EXPECT_TRUE(result.exited && result.status == 1) << result.err;
        EXPECT_EQ(result.err, "ravelmoor: lost the display (DISPLAY=" + screen.display() +
                                  " did not answer within 5 s)\n");
    }
}

}  // namespace
}  // namespace e2e
