// The program among hostile surroundings: sockets that are no display
// server, standard error that nobody reads, file systems without unnamed
// files, a painting rewritten underneath. Each ends in one line and a clear
// status, never a crash, a hang or a file left behind.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "e2e/headless_sway.h"
#include "e2e/process.h"
#include "e2e/sandbox.h"
#include "e2e/silent_display.h"
#include "e2e/test_host.h"
#include "e2e/unix_socket.h"
#include "e2e/virtual_screen.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

// A unix socket that is no display server: it takes connections and never
// answers them (a stopped compositor), closes each at once (a crashed or
// foreign server), or answers in something else.
enum class SocketBehaviour { Silent, Closes, SpeaksGarbage };

class ForeignSocket {
  public:
    ForeignSocket(std::filesystem::path path, SocketBehaviour behaviour) : path_(std::move(path)) {
        fd_ = listening_socket(path_);
        // A silent socket's backlog takes the connection and the request.
        if (behaviour == SocketBehaviour::Silent) return;
        acceptor_ = std::thread([this, behaviour] {
            while (!stopping_) {
                const int client = accept(fd_, nullptr, nullptr);
                if (client < 0) continue;
                if (behaviour == SocketBehaviour::SpeaksGarbage) {
                    // As another kind of server would: it reads the request,
                    // answers it in its own terms and waits for the client
                    // to hang up.
                    char request[64];
                    if (recv(client, request, sizeof request, 0) > 0) {
                        static constexpr char REPLY[] = "HTTP/1.1 400 Bad Request\r\n\r\n";
                        [[maybe_unused]] const ssize_t sent =
                            send(client, REPLY, sizeof REPLY - 1, MSG_NOSIGNAL);
                        while (recv(client, request, sizeof request, 0) > 0) {
                        }
                    }
                }
                close(client);
            }
        });
    }
    ~ForeignSocket() {
        stopping_ = true;
        // Wakes the acceptor up.
        shutdown(fd_, SHUT_RDWR);
        if (acceptor_.joinable()) acceptor_.join();
        close(fd_);
        std::filesystem::remove(path_);
    }
    ForeignSocket(const ForeignSocket&) = delete;
    ForeignSocket& operator=(const ForeignSocket&) = delete;

  private:
    std::filesystem::path path_;
    int fd_ = -1;
    std::atomic<bool> stopping_ = false;
    std::thread acceptor_;
};

// SDL's Wayland driver crashed on a socket that is no compositor; the saver
// tells so in one line instead, in every mode that may use Wayland, the
// desktop's background among them.
TEST(HostileSurroundingsTest, WaylandSocketThatIsNoCompositorIsOneLine) {
    if (!VirtualScreen::available()) GTEST_SKIP() << "needs Xvfb for an X server's socket";
    const ProgramSandbox sandbox(Painting::Generated);
    const TemporaryDirectory runtime;
    const ForeignSocket closing(runtime.path() / "wayland-closing", SocketBehaviour::Closes);
    const ForeignSocket silent(runtime.path() / "wayland-silent", SocketBehaviour::Silent);
    const ForeignSocket garbage(runtime.path() / "wayland-garbage", SocketBehaviour::SpeaksGarbage);
    const VirtualScreen x_server(320, 240);
    const std::string x_socket = "/tmp/.X11-unix/X" + x_server.display().substr(1);
    struct Case {
        std::string name;
        std::string wayland_display;
        std::string reason;
    };
    const Case cases[] = {
        {"a socket that accepts and closes", "wayland-closing",
         "the socket closed the connection without answering"},
        {"an X server's socket", x_socket, "the socket closed the connection without answering"},
        {"a socket that answers in something else", "wayland-garbage",
         "the socket does not answer as a Wayland compositor"},
        // Its own limit, not the end of the run: the reason is in the line.
        {"a socket that never answers", "wayland-silent", "the socket did not answer within 5 s"},
    };
    for (const Case& c : cases) {
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{}, std::vector<std::string>{"--windowed"},
              std::vector<std::string>{"--root"}}) {
            SCOPED_TRACE(c.name + (args.empty() ? " fullscreen" : " " + args.front()));
            ProcessOptions options = without_display();
            options.env["XDG_RUNTIME_DIR"] = runtime.path().string();
            options.env["WAYLAND_DISPLAY"] = c.wayland_display;
            const ProcessResult result = sandbox.run(args, options, 15s);
            EXPECT_TRUE(result.exited) << "ended by signal " << result.signal;
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(result.err, "ravelmoor: no display (cannot connect to WAYLAND_DISPLAY=" +
                                      c.wayland_display + ": " + c.reason + ")\n");
        }
    }
}

// X11 comes first: a Wayland socket beside a working X server that never
// answers, closes, or answers in something else leaves the run to X11, in
// every mode that may use Wayland, well before the display's limit of 5 s
// would have ended it.
TEST(HostileSurroundingsTest, WaylandSocketThatCannotServeLeavesTheRunToX11) {
    if (!VirtualScreen::available()) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    const ProgramSandbox sandbox(Painting::Generated);
    // Large enough for the whole 1100 × 640 window.
    const VirtualScreen screen(1280, 800);
    const TemporaryDirectory runtime;
    const std::pair<const char*, SocketBehaviour> sockets[] = {
        {"silent", SocketBehaviour::Silent},
        {"closes", SocketBehaviour::Closes},
        {"speaks garbage", SocketBehaviour::SpeaksGarbage}};
    for (const auto& [name, behaviour] : sockets) {
        const ForeignSocket wayland(runtime.path() / "wayland-foreign", behaviour);
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{}, std::vector<std::string>{"--windowed"}}) {
            SCOPED_TRACE(std::string(name) + (args.empty() ? ", fullscreen" : ", windowed"));
            ProcessOptions options = screen.options();
            options.env["XDG_RUNTIME_DIR"] = runtime.path().string();
            options.env["WAYLAND_DISPLAY"] = "wayland-foreign";
            options.env["SDL_VIDEODRIVER"] = std::nullopt;
            options.working_dir = sandbox.dir();
            Process saver(sandbox.command(args), options);
            const std::optional<std::string> found = screen.find_window(saver.pid(), 20s);
            ASSERT_TRUE(found) << "no window: " << saver.wait(1s).err;
            const unsigned long window = std::stoul(*found);
            EXPECT_TRUE(wait_until(
                [&] {
                    try {
                        return !saver.running() ||
                               covered_by_a_picture(window_picture(screen.display(), window));
                    } catch (const std::runtime_error&) {
                        return false;  // not readable yet
                    }
                },
                20s, 50ms));
            EXPECT_TRUE(saver.running()) << saver.wait(1s).err;
            saver.send(SIGTERM);
            const ProcessResult result = saver.wait(10s);
            EXPECT_TRUE(result.exited && result.status == 0) << result.err;
            EXPECT_EQ(result.err, "");
        }
    }
}

// Standard error a pipe that nobody reads: each way the program ends in
// failure still ends it, with status 1, however its last line fares.
TEST(HostileSurroundingsTest, FullStandardErrorDoesNotHoldUpAFailedEnd) {
    if (!VirtualScreen::available()) GTEST_SKIP() << "needs Xvfb";
    const ProgramSandbox sandbox(Painting::Generated);
    const SilentDisplay silent;
    struct Case {
        std::string name;
        std::vector<std::string> args;
        std::optional<std::string> display;
        // After the saver's window is up, ends its display.
        std::function<void(std::optional<VirtualScreen>&)> end_display;
    };
    const Case cases[] = {
        {"no display named", {"--windowed"}, std::nullopt, {}},
        {"a display that never answers", {"--windowed"}, silent.display(), {}},
        {"the X server killed while the saver runs",
         {"--windowed"},
         std::nullopt,
         [](std::optional<VirtualScreen>& screen) { screen->kill_server(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<VirtualScreen> screen;
        ProcessOptions options = without_display();
        if (c.end_display) {
            screen.emplace(320, 240);
            options = screen->options();
        } else {
            options.env["DISPLAY"] = c.display;
        }
        const FullPipe full;
        options.error_fd = full.write_end();
        Process program(sandbox.command(c.args), options);
        if (c.end_display) {
            ASSERT_TRUE(screen->find_window(program.pid(), 20s)) << "no window";
            c.end_display(screen);
        }
        // The display's own limit of 5 s, and a short wait for room.
        const ProcessResult result = program.wait(15s);
        EXPECT_FALSE(result.timed_out) << "blocked writing to standard error";
        EXPECT_TRUE(result.exited) << "ended by signal " << result.signal;
        EXPECT_EQ(result.status, 1);
    }
}

// Losing the compositor is losing the display, as on X11: one line and
// status 1, not the quiet end of a quit request.
TEST(HostileSurroundingsTest, LostCompositorEndsWithOneLineAndStatusOne) {
    if (!HeadlessSway::available()) GTEST_SKIP() << "needs sway, and root to run it as nobody";
    const ProgramSandbox sandbox(Painting::Generated);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--windowed"}, std::vector<std::string>{}}) {
        SCOPED_TRACE(args.empty() ? "fullscreen" : "windowed");
        HeadlessSway sway;
        ProcessOptions options = sway.options();
#if defined(__SANITIZE_ADDRESS__)
        // With the compositor gone, SDL and Mesa cannot let go of what they
        // hold for it; what they leave is theirs, and would add a report.
        const char* inherited = std::getenv("ASAN_OPTIONS");
        options.env["ASAN_OPTIONS"] =
            (inherited != nullptr ? std::string(inherited) + ":" : std::string()) +
            "detect_leaks=0";
#endif
        Process saver(sandbox.command(args), options);
        ASSERT_TRUE(sway.has_window_of(saver.pid(), 30s)) << "the saver showed no window";
        sway.kill_server();
        const ProcessResult result = saver.wait(10s);
        EXPECT_FALSE(result.timed_out) << "the saver kept running";
        EXPECT_TRUE(result.exited) << "ended by signal " << result.signal;
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "ravelmoor: lost the display\n");
    }
}

// Inside a Wayland session an idle launcher starts the saver with both
// DISPLAY (the compositor's Xwayland) and WAYLAND_DISPLAY set. Through
// Xwayland the compositor would put every fullscreen window on one output;
// each output must show the ride.
TEST(HostileSurroundingsTest, FullscreenInAWaylandSessionCoversEveryOutput) {
    if (!HeadlessSway::xwayland_available()) {
        GTEST_SKIP() << "needs sway and Xwayland, and root to run them as nobody";
    }
    const ProgramSandbox sandbox(Painting::Generated);
    HeadlessSway sway(2, true);
    ProcessOptions options = sway.options();
    options.env["DISPLAY"] = sway.xwayland_display();
    // As the session's user: Xwayland admits no other.
    std::filesystem::permissions(
        sandbox.dir(), std::filesystem::perms::others_read | std::filesystem::perms::others_exec,
        std::filesystem::perm_options::add);
    std::vector<std::string> command{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    for (const std::string& part : sandbox.command({})) command.push_back(part);
#if defined(__SANITIZE_ADDRESS__)
    // The leak suppressions lie where only the test's own user reads them;
    // without them the libraries' own leftovers (Mesa's, SDL's) would add a
    // report, so the session's user checks no leaks.
    const char* inherited = std::getenv("ASAN_OPTIONS");
    options.env["ASAN_OPTIONS"] =
        (inherited != nullptr ? std::string(inherited) + ":" : std::string()) + "detect_leaks=0";
    options.env["LSAN_OPTIONS"] = std::nullopt;
#endif
    Process saver(command, options);
    EXPECT_EQ(sway.outputs_with_window_of(saver.pid(), 2, 30s),
              (std::set<std::string>{"HEADLESS-1", "HEADLESS-2"}));
    saver.send(SIGTERM);
    const ProcessResult result = saver.wait(10s);
    EXPECT_FALSE(result.timed_out) << "the saver kept running";
    EXPECT_TRUE(exited_with(result, 0)) << result.err;
}

// Where the file system has no unnamed files, a frame is written under a
// temporary name beside its own. Interrupted while it encodes a large frame,
// the capture ends within its grace; the temporary file goes with it, and
// what is left in the directory are whole frames.
TEST(HostileSurroundingsTest, InterruptedCaptureLeavesOnlyWholeFramesWithoutUnnamedFiles) {
    const ProgramSandbox sandbox(Painting::Generated);
    constexpr int W = 5120;
    constexpr int H = 2880;
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(signal));
        const std::filesystem::path out = sandbox.dir() / ("out" + std::to_string(signal));
        ProcessOptions options = without_display();
        options.working_dir = sandbox.dir();
        options.without_unnamed_files = true;
        Process capture(sandbox.command({"--capture", out.string(),
                                         std::to_string(W) + "x" + std::to_string(H), "1.5"}),
                        options);
        // The frame's temporary name shows once its encoding has begun.
        const auto deadline = std::chrono::steady_clock::now() + 120s;
        bool encoding = false;
        while (!encoding && capture.running() && std::chrono::steady_clock::now() < deadline) {
            std::error_code ignored;
            if (std::filesystem::is_directory(out, ignored)) {
                for (const std::string& name : directory_names(out)) {
                    encoding = encoding || name.rfind(".frame_1s.png.partial-", 0) == 0;
                }
            }
            if (!encoding) std::this_thread::sleep_for(5ms);
        }
        ASSERT_TRUE(encoding) << "the frame was never written under a temporary name";
        capture.send(signal);
        const ProcessResult result = capture.wait(30s);
        EXPECT_TRUE(result.exited) << "ended by signal " << result.signal;
        EXPECT_EQ(result.status, 128 + signal) << result.err;
        for (const std::string& name : directory_names(out)) {
            EXPECT_EQ(name, "frame_1s.png") << "left behind";
            EXPECT_EQ(png_size(out / name), (PngSize{W, H})) << name;
        }
    }
}

// The saver holds the painting's file open, not its bytes: a painting
// rewritten in place is no longer the one it started with, and the next
// rebuild (here a host's resize) says so rather than showing another
// picture or failing to decode a broken one.
TEST(HostileSurroundingsTest, PaintingWrittenToInPlaceIsNamedAtTheNextRebuild) {
    if (!VirtualScreen::available()) GTEST_SKIP() << "needs Xvfb";
    struct Case {
        std::string name;
        std::function<void(const std::filesystem::path&)> rewrite;
    };
    const Case cases[] = {
        {"truncated", [](const auto& path) { std::filesystem::resize_file(path, 1000); }},
        {"another painting copied over it",
         [](const auto& path) {
             const TemporaryDirectory other;
             write_test_painting(other.path() / "other.png", 200, 100);
             // The same file, opened for writing and cut short, as cp does.
             std::ofstream(path, std::ios::binary | std::ios::trunc)
                 << read_file(other.path() / "other.png");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramSandbox sandbox(Painting::Generated);
        const VirtualScreen screen(640, 400);
        TestHost host(screen.display(), 320, 200);
        ProcessOptions options = screen.options();
        options.working_dir = sandbox.dir();
        char id[32];
        std::snprintf(id, sizeof id, "0x%lX", host.window());
        Process saver(sandbox.command({"--window-id", id}), options);
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (!covered_by_a_picture(host.picture()) && saver.running() &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(50ms);
        }
        ASSERT_TRUE(covered_by_a_picture(host.picture())) << "the saver drew nothing";
        c.rewrite(sandbox.painting());
        host.resize(400, 250);
        const ProcessResult result = saver.wait(20s);
        EXPECT_FALSE(result.timed_out) << "the saver went on with another picture";
        EXPECT_TRUE(result.exited) << "ended by signal " << result.signal;
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(lines_of(result.err).size(), 1u) << result.err;
        EXPECT_NE(result.err.find("plate.png was written to while the saver ran; a new painting "
                                  "must replace the file, not be copied into it\n"),
                  std::string::npos)
            << result.err;
    }
}

// The longest duration the capture takes spans 414 days of frames, all but
// 39 s of them after the last file; the capture ends once that file is
// written, with every file of the schedule.
TEST(HostileSurroundingsTest, LongestCaptureEndsAfterItsLastFile) {
    const ProgramSandbox sandbox(Painting::Generated);
    ProcessOptions options = without_display();
    options.working_dir = sandbox.dir();
    const ProcessResult result =
        sandbox.run({"--capture", "out", "32x32", "35791394.1"}, options, 120s);
    EXPECT_FALSE(result.timed_out) << "still drawing after the last file";
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(lines_of(result.out).size(), 13u) << result.out;
    EXPECT_EQ(lines_of(result.out).back(), "saved frame_39s.png");
    EXPECT_EQ(directory_names(sandbox.dir() / "out").size(), 13u);
}

}  // namespace
}  // namespace e2e
