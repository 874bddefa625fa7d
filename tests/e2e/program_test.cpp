// The real program's command line outside the capture: the version line, and
// the saver's failure without a display.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "e2e/sandbox.h"

namespace e2e {
namespace {

TEST(ProgramTest, VersionLineIsExactWithOrWithoutThePainting) {
    // Without a display, so a window opened by mistake would fail the run.
    const std::vector<std::vector<std::string>> commands = {{"--version"},
                                                            {"--VERSION"},
                                                            {"--windowed", "--version"},
                                                            {"--version", "--windowed", "12"}};
    for (const Painting painting : {Painting::Generated, Painting::Absent}) {
        const ProgramSandbox sandbox(painting);
        for (const auto& args : commands) {
            SCOPED_TRACE(args.front());
            const ProcessResult result = sandbox.run(args, without_display());
            EXPECT_TRUE(exited_with(result, 0));
            EXPECT_EQ(result.out, "Ravelmoor 1.0 \xE2\x80\x94 Tallowick\n");
            EXPECT_EQ(result.err, "");
        }
    }
}

TEST(ProgramTest, OutputThatCannotBeWrittenIsAFailure) {
    const ProgramSandbox sandbox(Painting::Generated);
    ProcessOptions full = without_display();
    full.output_path = "/dev/full";
    // Closed, the descriptor would be taken by the first file SDL opens.
    ProcessOptions closed = without_display();
    closed.close_output = true;
    for (const ProcessOptions& options : {full, closed}) {
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"--version"}, {"--capture", "out", "160x90", "1.5"}}) {
            SCOPED_TRACE(args.front() + (options.close_output ? ", closed" : ", full"));
            const ProcessResult result = sandbox.run(args, options);
            EXPECT_TRUE(exited_with(result, 1));
            EXPECT_EQ(result.err, "ravelmoor: cannot write to standard output\n");
        }
    }
}

// `ravelmoor --version | true`: the reader is gone before anything is
// written. The write fails, and says so, instead of a silent SIGPIPE.
TEST(ProgramTest, OutputIntoAPipeNobodyReadsIsAFailureNamed) {
    const ProgramSandbox sandbox(Painting::Generated);
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--version"},
                                                 {"--help"},
                                                 {"--capture", "out", "160x90", "3.5"}}) {
        SCOPED_TRACE(args.front());
        int ends[2];
        ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
        close(ends[0]);
        ProcessOptions options = without_display();
        options.output_fd = ends[1];
        const ProcessResult result = sandbox.run(args, options);
        close(ends[1]);
        EXPECT_TRUE(exited_with(result, 1));
        EXPECT_EQ(result.err, "ravelmoor: cannot write to standard output\n");
    }
}

TEST(ProgramTest, CaptureOutranksVersion) {
    const ProgramSandbox sandbox(Painting::Generated);
    const ProcessResult result =
        sandbox.run({"--version", "--capture", "out", "160x90", "1.5"}, without_display());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "saved frame_1s.png\n");
}

// Left to itself SDL would fall back to a driver that draws nowhere and run
// unseen for ever; every saver mode must refuse, quickly and in one line.
TEST(ProgramTest, SaverWithoutADisplayEndsWithOneLine) {
    const ProgramSandbox sandbox(Painting::Generated);
    struct Case {
        std::string name;
        std::vector<std::string> args;
        std::optional<std::string> display;
        std::optional<std::string> window_variable;
        // An empty variable counts as unset; SDL itself would take it as
        // "any driver" and fall back to one that draws nowhere.
        std::optional<std::string> driver = std::nullopt;
    };
    // No server listens on this display number's socket.
    const std::string dead_display = ":4093";
    const Case cases[] = {
        {"fullscreen", {}, {}, {}},
        {"windowed", {"--windowed"}, {}, {}},
        {"host window by flag", {"--window-id", "0x400FF5"}, {}, {}},
        {"host window by variable", {"-root"}, {}, "4194305"},
        {"fullscreen on a dead server", {}, dead_display, {}},
        {"host window on a dead server", {}, dead_display, "0x600008"},
        {"fullscreen on a dead server, driver variable empty", {}, dead_display, {}, ""},
        {"host window on a dead server, driver variable empty", {}, dead_display, "0x600008", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProcessOptions options = without_display();
        options.env["DISPLAY"] = c.display;
        options.env["XSCREENSAVER_WINDOW"] = c.window_variable;
        options.env["SDL_VIDEODRIVER"] = c.driver;
        const ProcessResult result = sandbox.run(c.args, options, std::chrono::seconds(10));
        EXPECT_FALSE(result.timed_out) << "the saver kept running";
        EXPECT_TRUE(exited_with(result, 1));
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err.rfind("ravelmoor: no display (", 0), 0u) << result.err;
        EXPECT_EQ(lines_of(result.err).size(), 1u) << result.err;
    }
}

// Every run keeps a deadline (the saver's on the display and on a signal
// left unanswered, the capture's on a signal): without a timer to be had,
// the user's share of queued signals spent, it ends at once in one line
// instead of running with a deadline that never runs out.
TEST(ProgramTest, WithoutATimerEveryRunEndsInOneLine) {
    const ProgramSandbox sandbox(Painting::Generated);
    const std::vector<std::string> runs[] = {{"--capture", "out", "64x36", "0.1"}, {"--windowed"}};
    for (const std::vector<std::string>& args : runs) {
        SCOPED_TRACE(args.front());
        std::vector<std::string> command = {"prlimit", "--sigpending=0"};
        for (const std::string& word : sandbox.command(args)) command.push_back(word);
        ProcessOptions options = without_display();
        options.working_dir = sandbox.dir();
        const ProcessResult result = run(command, options, std::chrono::seconds(10));
        EXPECT_TRUE(exited_with(result, 1));
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err,
                  "ravelmoor: cannot keep a deadline: no timer to be had (Resource temporarily "
                  "unavailable)\n");
    }
}

// libwayland prints its own reason for refusing; the user sees one line, ours,
// with that reason in it.
TEST(ProgramTest, WaylandWithoutARuntimeDirectoryIsOneLineNamingTheCause) {
    const ProgramSandbox sandbox(Painting::Generated);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--windowed"}, std::vector<std::string>{},
          std::vector<std::string>{"--root"}}) {
        SCOPED_TRACE(args.empty() ? "fullscreen" : args.front());
        ProcessOptions options = without_display();
        options.env["WAYLAND_DISPLAY"] = "wayland-0";
        options.env["XDG_RUNTIME_DIR"] = std::nullopt;
        const ProcessResult result = sandbox.run(args, options, std::chrono::seconds(10));
        EXPECT_TRUE(exited_with(result, 1));
        EXPECT_EQ(result.err,
                  "ravelmoor: no display (cannot connect to WAYLAND_DISPLAY=wayland-0: "
                  "XDG_RUNTIME_DIR is invalid or not set in the environment.)\n");
    }
}

// Without /proc (a mount namespace with an empty file system over it) the
// program cannot read where it lies; it says so, rather than that the
// painting is missing from beside it, after looking in the data directory
// of the prefix it was built for.
TEST(ProgramTest, WithoutProcTheMessageSaysTheProgramsLocationCannotBeRead) {
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer reads its own maps from /proc before main.
    GTEST_SKIP() << "a sanitized program cannot start without /proc";
#endif
    if (getuid() != 0 || run({"unshare", "-m", "true"}).status != 0) {
        GTEST_SKIP() << "needs root and unshare for a mount namespace";
    }
    const ProgramSandbox sandbox(Painting::Generated);
    std::vector<std::string> argv = {"unshare", "-m", "sh", "-c",
                                     "mount -t tmpfs none /proc && exec \"$0\" \"$@\""};
    for (const std::string& arg : sandbox.command({"--capture", "out", "160x90", "1.5"})) {
        argv.push_back(arg);
    }
    ProcessOptions options = without_display();
    options.working_dir = sandbox.dir();
    const ProcessResult result = run(argv, options);
    EXPECT_TRUE(exited_with(result, 1));
    EXPECT_EQ(lines_of(result.err).size(), 1u) << result.err;
    EXPECT_EQ(result.err.rfind("plate.png not found: the program's own location cannot be read "
                               "(/proc/self/exe: ",
                               0),
              0u)
        << result.err;
    EXPECT_NE(result.err.find("share/ravelmoor has none"), std::string::npos) << result.err;
}

TEST(ProgramTest, HelpPrintsUsageAndWinsOverEveryOtherFlag) {
    const ProgramSandbox sandbox(Painting::Absent);
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"},
                                                 {"-h"},
                                                 {"--HELP", "--version"},
                                                 {"--capture", "out", "-H"},
                                                 {"--window-id", "0x400FF5", "--help"},
                                                 {"--windowed", "--help"}}) {
        SCOPED_TRACE(args.front());
        // No display and no painting: anything but the usage text would fail.
        const ProcessResult result = sandbox.run(args, without_display());
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.out, ravelmoor::usage_text());
        EXPECT_FALSE(std::filesystem::exists(sandbox.dir() / "out"));
    }
}

}  // namespace
}  // namespace e2e
