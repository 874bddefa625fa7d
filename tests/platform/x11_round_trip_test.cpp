// A question on the saver's own X connection after it opened, asked of a
// server that has stopped answering (stopped, or swamped): the run ends
// within the connection's limit in one line, instead of waiting for as long
// as the server stays stopped.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <string>

#include "e2e/process.h"
#include "e2e/virtual_screen.h"
#include "platform/x11_host.h"
#include "platform/x11_monitors.h"
#include "support/fork_child.h"

namespace ravelmoor {
namespace {

using namespace std::chrono_literals;

TEST(X11RoundTripTest, ServerThatStopsAnsweringMidRunEndsTheRunInOneLine) {
    if (!e2e::VirtualScreen::available()) GTEST_SKIP() << "Xvfb is not installed";
    e2e::VirtualScreen screen(320, 240);
    int errors[2];
    int connected[2];
    int stopped[2];
    ASSERT_EQ(pipe2(errors, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(connected, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(stopped, O_CLOEXEC), 0);
    const pid_t child = testing_support::fork_child();
    if (child == 0) {
        dup2(errors[1], STDERR_FILENO);
        setenv("DISPLAY", screen.display().c_str(), 1);
        try {
            XWatchConnection watches(300ms);
            [[maybe_unused]] const ssize_t told = write(connected[1], "c", 1);
            // Waits until the parent has stopped the server.
            char go = 0;
            if (read(stopped[0], &go, 1) != 1) _exit(2);
            x_screen_area(watches);
        } catch (...) {
        }
        _exit(3);
    }
    close(errors[1]);
    char byte = 0;
    ASSERT_EQ(read(connected[0], &byte, 1), 1) << "the child did not connect";
    screen.stop_server();
    ASSERT_EQ(write(stopped[1], "g", 1), 1);
    int status = 0;
    const bool ended =
        e2e::wait_until([&] { return waitpid(child, &status, WNOHANG) == child; }, 10s, 10ms);
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    screen.continue_server();
    std::string err;
    std::array<char, 256> buffer{};
    ssize_t count = 0;
    while ((count = read(errors[0], buffer.data(), buffer.size())) > 0) {
        err.append(buffer.data(), static_cast<std::size_t>(count));
    }
    close(errors[0]);
    for (const int end : {connected[0], connected[1], stopped[0], stopped[1]}) close(end);
    ASSERT_TRUE(ended) << "still waiting for the server";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_EQ(err, "ravelmoor: lost the display (DISPLAY=" + screen.display() +
                       " did not answer within 0.3 s)\n");
}

}  // namespace
}  // namespace ravelmoor
