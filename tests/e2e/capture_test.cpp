// The real program in capture mode, on a small generated painting.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include <algorithm>
#include <chrono>
#include <fstream>

#include "e2e/sandbox.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

// Holds the shape shared by the failing runs: the program ends by itself with a nonzero status,
// prints nothing to stdout, and writes a single prefixed line to stderr. These are EXPECT checks,
// so one failure doesn't hide the others, and the caller's own checks still run afterwards.
void expect_one_line_diagnostic(const ProcessResult& result) {
    EXPECT_FALSE(result.timed_out);
    EXPECT_TRUE(result.exited) << "ended by signal " << result.signal;
    EXPECT_NE(result.status, 0);
    EXPECT_EQ(result.out, "");
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // the text begins with the prefix.
    EXPECT_EQ(result.err.rfind("ravelmoor: ", 0), 0u) << result.err;
    EXPECT_EQ(lines_of(result.err).size(), 1u) << result.err;
    // The emptiness test comes first because back() on an empty string is undefined, and a failed
    // check above doesn't stop the function.
    EXPECT_TRUE(!result.err.empty() && result.err.back() == '\n') << result.err;
}

TEST(CaptureTest, WritesTheScheduledFramesAndSaysSo) {
    const ProgramSandbox sandbox(Painting::Generated);
    // With 3.5 seconds the shots at 1 s and 3 s fall inside the run, and the next one, at 6 s,
    // does not.
    const ProcessResult result =
        sandbox.run({"--capture", "out", "160x90", "3.5"}, without_display());
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "saved frame_1s.png\nsaved frame_3s.png\n");
    EXPECT_EQ(result.err, "");
    const auto out = sandbox.dir() / "out";
    // The whole listing is compared, so a temporary file left behind would fail here as surely as
    // a missing frame.
    EXPECT_EQ(directory_names(out), (std::vector<std::string>{"frame_1s.png", "frame_3s.png"}));
    EXPECT_EQ(png_size(out / "frame_1s.png"), (PngSize{160, 90}));
    EXPECT_EQ(png_size(out / "frame_3s.png"), (PngSize{160, 90}));
    // Two copies of the same moment would pass the size checks; different bytes show that the
    // scene moved on between the shots.
    EXPECT_NE(read_file(out / "frame_1s.png"), read_file(out / "frame_3s.png"));
}

TEST(CaptureTest, SameArgumentsGiveTheSameFiles) {
    // Long enough that leaves fall out at the bottom and come back at
    // places the saver draws afresh on every run: by 10 s at this size.
    const ProgramSandbox sandbox(Painting::Generated);
    const ProcessResult first =
        sandbox.run({"--capture", "first", "10.5", "320x180"}, without_display());
    // Size and duration are swapped compared with the first run, so equal results also show that
    // their order doesn't matter.
    const ProcessResult second =
        sandbox.run({"--capture", "second", "320x180", "10.5"}, without_display());
    // The frame-rate readout belongs to the saver; proof frames never show it.
    const ProcessResult with_fps = sandbox.run(
        {"--fps", "--capture", "with_fps", "320x180", "10.5", "-fps"}, without_display());
    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_EQ(second.status, 0) << second.err;
    ASSERT_EQ(with_fps.status, 0) << with_fps.err;
    // The saved lines carry the bare file name without its directory, which is why runs into
    // different directories can print the same text.
    EXPECT_EQ(first.out, second.out);
    for (const char* name : {"frame_1s.png", "frame_3s.png", "frame_6s.png", "frame_10s.png"}) {
        const std::string first_bytes = read_file(sandbox.dir() / "first" / name);
        // Two empty strings would compare equal, so the comparisons below count only once the
        // first file is known to hold bytes.
        EXPECT_FALSE(first_bytes.empty()) << name;
        EXPECT_EQ(first_bytes, read_file(sandbox.dir() / "second" / name)) << name;
        EXPECT_EQ(first_bytes, read_file(sandbox.dir() / "with_fps" / name)) << name;
    }
}

TEST(CaptureTest, NestedDirectoryIsCreatedAndOtherFilesAreLeftAlone) {
    const ProgramSandbox sandbox(Painting::Generated);
    const auto out = sandbox.dir() / "a" / "b";
    std::filesystem::create_directories(out);
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the program starts.
    std::ofstream(out / "frame_1s.png") << "stale";
    std::ofstream(out / "notes.txt") << "keep";
    const ProcessResult result =
        sandbox.run({"--capture", "a/b", "160x90", "1.5"}, without_display());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "saved frame_1s.png\n");
    // A readable PNG size shows that the frame took the place of the stale text already under its
    // name.
    EXPECT_EQ(png_size(out / "frame_1s.png"), (PngSize{160, 90}));
    EXPECT_EQ(read_file(out / "notes.txt"), "keep");
}

TEST(CaptureTest, DurationsWithoutShotsCreateTheDirectoryOnly) {
    const ProgramSandbox sandbox(Painting::Generated);
    // Zero, a negative number and half a second end before the first shot. 1.01 pins the edge:
    // barely passing one second still gives no frame, while the 1.5 used in the test above gives
    // one.
    for (const char* seconds : {"0", "-1", "0.5", "1.01"}) {
        // Each duration gets a directory of its own, such as "out-1", so that one pass can't leave
        // files that spoil the emptiness check of the next.
        const std::string dir = std::string("out") + seconds;
        const ProcessResult result =
            sandbox.run({"--capture", dir, "160x90", seconds}, without_display());
        EXPECT_EQ(result.status, 0) << seconds << ": " << result.err;
        EXPECT_EQ(result.out, "") << seconds;
        EXPECT_EQ(result.err, "") << seconds;
        EXPECT_TRUE(std::filesystem::is_directory(sandbox.dir() / dir)) << seconds;
        EXPECT_TRUE(std::filesystem::is_empty(sandbox.dir() / dir)) << seconds;
    }
}

TEST(CaptureTest, AVideoDriverAlreadyChosenIsKept) {
    const ProgramSandbox sandbox(Painting::Generated);
    // SDL quotes the name in its error; a newline in it must not split the line.
    for (const auto& [driver, shown] :
         {std::pair{"no-such-driver", "no-such-driver"}, std::pair{"no\nsuch", "no\\nsuch"}}) {
        SCOPED_TRACE(shown);
        ProcessOptions options = without_display();
        // Set after without_display() has filled the options, so the test's choice of driver is
        // the one the program receives.
        options.env["SDL_VIDEODRIVER"] = driver;
        const ProcessResult result = sandbox.run({"--capture", "out", "160x90", "1.5"}, options);
        expect_one_line_diagnostic(result);
        // For the second driver the text looked for is a backslash followed by the letter n, not a
        // real newline, so the name has to appear in its escaped form.
        EXPECT_NE(result.err.find(shown), std::string::npos) << result.err;
        // The driver has to fail before the output directory is made. This also means that the
        // second pass starts as clean as the first.
        EXPECT_FALSE(std::filesystem::exists(sandbox.dir() / "out"));
    }
}

TEST(CaptureTest, MissingPaintingStopsBeforeAnyDirectoryIsMade) {
    const ProgramSandbox sandbox(Painting::Absent);
    const ProcessResult result =
        sandbox.run({"--capture", "out", "160x90", "2"}, without_display());
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.status, 1);
    // This message lacks the "ravelmoor: " prefix, so expect_one_line_diagnostic would reject it
    // and the checks are written out here.
    EXPECT_EQ(result.err, "plate.png not found beside the program\n");
    EXPECT_EQ(result.out, "");
    EXPECT_FALSE(std::filesystem::exists(sandbox.dir() / "out"));
}

TEST(CaptureTest, OutputPathThatIsAFileEndsWithADiagnostic) {
    const ProgramSandbox sandbox(Painting::Generated);
    std::ofstream(sandbox.dir() / "out") << "a file";
    const ProcessResult result =
        sandbox.run({"--capture", "out", "160x90", "2"}, without_display());
    expect_one_line_diagnostic(result);
    // The file in the way must keep its content: failing is not enough if the program truncated or
    // replaced it first.
    EXPECT_EQ(read_file(sandbox.dir() / "out"), "a file");
}

TEST(CaptureTest, FrameThatCannotBeWrittenEndsTheRunWithoutATruncatedFile) {
    const ProgramSandbox sandbox(Painting::Generated);
    const auto out = sandbox.dir() / "out";
    // A directory in the way of the second shot: the rename onto it fails.
    std::filesystem::create_directories(out / "frame_3s.png");
    const ProcessResult result =
        sandbox.run({"--capture", "out", "160x90", "5"}, without_display());
    // The first frame succeeds and is announced on stdout, so the shared helper, which wants
    // stdout empty, doesn't fit this run.
    EXPECT_TRUE(result.exited);
    EXPECT_NE(result.status, 0);
    EXPECT_EQ(result.out, "saved frame_1s.png\n");
    EXPECT_EQ(lines_of(result.err).size(), 1u) << result.err;
    EXPECT_EQ(result.err.rfind("ravelmoor: ", 0), 0u) << result.err;
    // Only the finished first frame and the obstructing directory remain, so the temporary file of
    // the failed shot must have been removed.
    EXPECT_EQ(directory_names(out), (std::vector<std::string>{"frame_1s.png", "frame_3s.png"}));
    EXPECT_TRUE(std::filesystem::is_directory(out / "frame_3s.png"));
}

// As on a full disk: the encoder's write fails partway through the frame.
TEST(CaptureTest, FrameThatCannotBeWrittenWholeEndsInOneLineLeavingNoFile) {
    const ProgramSandbox sandbox(Painting::Generated);
    ProcessOptions options = without_display();
    // On Linux a write past the file size limit raises SIGXFSZ, which kills a process by default.
    // The helper's check for a normal exit therefore also requires the program to survive that
    // signal and report the error.
    options.file_size_limit = 2000;  // bytes; a 160 x 90 frame takes several times that
    const ProcessResult result = sandbox.run({"--capture", "out", "160x90", "1.5"}, options);
    expect_one_line_diagnostic(result);
    // The line names the frame's final path as the user would know it, not the temporary file
    // whose write failed.
    EXPECT_EQ(result.err, "ravelmoor: out/frame_1s.png: File too large\n");
    EXPECT_TRUE(std::filesystem::is_empty(sandbox.dir() / "out"));
}

TEST(CaptureTest, SizesTooLargeEndWithADiagnostic) {
    const ProgramSandbox sandbox(Painting::Generated);
    // Each size breaks a different bound: 100000 squared is 10,000,000,000 pixels, beyond 32 bits;
    // 16385 is one past the limit; 99999999999 doesn't fit in 32 bits; and the last height doesn't
    // fit even in 64.
    for (const char* size :
         {"100000x100000", "16385x90", "99999999999x90", "160x99999999999999999999999"}) {
        const ProcessResult result =
            sandbox.run({"--capture", "out", size, "1"}, without_display());
        SCOPED_TRACE(size);
        expect_one_line_diagnostic(result);
        // The two escaped bytes are the UTF-8 multiplication sign. The literal is split after them
        // because a hex escape takes in every hex digit that follows, and would swallow the 16384.
        EXPECT_EQ(result.err,
                  "ravelmoor: the capture size is too large (at most 16384\xC3\x97"
                  "16384)\n");
        EXPECT_FALSE(std::filesystem::exists(sandbox.dir() / "out"));
    }
}

TEST(CaptureTest, ControlCharactersInTheDirectoryAreShownEscaped) {
    const ProgramSandbox sandbox(Painting::Generated);
    // A regular file stands where the path needs a directory, so creating anything beneath it
    // fails and the error has to quote the awkward name.
    std::ofstream(sandbox.dir() / "file\nname") << "a file";
    const ProcessResult result =
        sandbox.run({"--capture", "file\nname/\x1b[2Jout", "160x90", "1.5"}, without_display());
    expect_one_line_diagnostic(result);
    // The newline comes out as two visible characters and the escape byte as four. Only the start
    // is compared, which leaves the system's reason after the colon open.
    EXPECT_EQ(result.err.rfind("ravelmoor: cannot create directory file\\nname/\\x1b[2Jout: ", 0),
              0u)
        << result.err;
}

// Another user who can write to the capture directory plants symlinks where
// the frames' temporary files used to be made (".<name>.partial-<pid>", for
// the pids to come) and at a frame's own name. None is written through.
TEST(CaptureTest, SymlinksPlantedInTheDirectoryAreNeverWrittenThrough) {
    const ProgramSandbox sandbox(Painting::Generated);
    const auto out = sandbox.dir() / "out";
    std::filesystem::create_directory(out);
    const auto victim = sandbox.dir() / "victim";
    std::ofstream(victim) << "precious";
    chmod(victim.c_str(), 0600);
    std::filesystem::create_symlink(victim, out / "frame_3s.png");
    constexpr int PLANTED_PIDS = 3000;
    // The kernel reports the last pid it handed out, so the program should get this one or one
    // slightly higher if other processes start meanwhile.
    const int next_pid = std::stoi(read_file("/proc/sys/kernel/ns_last_pid")) + 1;
    for (int pid = next_pid; pid < next_pid + PLANTED_PIDS; ++pid) {
        for (const char* name : {"frame_1s.png", "frame_3s.png"}) {
            std::string link = ".";
            link += name;
            link += ".partial-";
            link += std::to_string(pid);
            std::filesystem::create_symlink(victim, out / link);
        }
    }
    ProcessOptions options = without_display();
    // The program is started directly instead of through sandbox.run() because its pid is needed
    // while it runs, so the working directory that "out" is relative to must be set here.
    options.working_dir = sandbox.dir();
    Process capture(sandbox.command({"--capture", "out", "160x90", "3.5"}), options);
    // The program's own pid must be among the planted ones for the attack to apply.
    ASSERT_GE(capture.pid(), next_pid);
    ASSERT_LT(capture.pid(), next_pid + PLANTED_PIDS);
    const ProcessResult result = capture.wait(120s);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "saved frame_1s.png\nsaved frame_3s.png\n");
    EXPECT_EQ(read_file(victim), "precious");
    // The frame replaced the symlink at its name.
    EXPECT_FALSE(std::filesystem::is_symlink(out / "frame_3s.png"));
    EXPECT_EQ(png_size(out / "frame_3s.png"), (PngSize{160, 90}));
    EXPECT_EQ(png_size(out / "frame_1s.png"), (PngSize{160, 90}));
    // Every planted link is still there, and nothing else was added.
    EXPECT_EQ(directory_names(out).size(), 2u + 2u * PLANTED_PIDS);
}

TEST(CaptureTest, InterruptStopsBetweenFramesLeavingWholeFilesOnly) {
    const ProgramSandbox sandbox(Painting::Generated);
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        // A separate directory per signal keeps the second pass from mistaking the first pass's
        // frame_1s.png for its own.
        const std::string dir = "out" + std::to_string(signal);
        ProcessOptions options = without_display();
        options.working_dir = sandbox.dir();
        // The duration is far longer than the test waits, so the run can end in time only because
        // of the signal.
        Process capture(sandbox.command({"--capture", dir, "160x90", "100000"}), options);
        // Let it get past set-up and into the frames.
        const auto first_shot = sandbox.dir() / dir / "frame_1s.png";
        ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(first_shot); }, 60s));
        capture.send(signal);
        const ProcessResult result = capture.wait(10s);
        EXPECT_FALSE(result.timed_out);
        EXPECT_TRUE(result.exited) << "ended by signal " << result.signal;
        // The usual shell convention: SIGINT is 2 and gives 130, SIGTERM is 15 and gives 143.
        EXPECT_EQ(result.status, 128 + signal);
        EXPECT_EQ(result.err, "ravelmoor: capture interrupted\n");
        const std::vector<std::string> saved = lines_of(result.out);
        // With nothing announced, an empty list would match an empty directory and the comparison
        // below would prove nothing.
        ASSERT_FALSE(saved.empty());
        std::vector<std::string> expected;
        for (const std::string& line : saved)
            expected.push_back(line.substr(std::string("saved ").size()));
        // Frames are announced in order of time but the listing is in byte order, where
        // frame_10s.png precedes frame_1s.png because '0' sorts before 's'.
        std::sort(expected.begin(), expected.end());
        // Equality works both ways: every announced frame exists, and no file is there that wasn't
        // announced, whether partial or temporary.
        EXPECT_EQ(directory_names(sandbox.dir() / dir), expected);
        for (const std::string& name : expected) {
            EXPECT_EQ(png_size(sandbox.dir() / dir / name), (PngSize{160, 90})) << name;
        }
    }
}

// The capture directory is found once. Moved away and replaced by a symlink
// to somewhere else while the capture runs (here while it waits to say
// "saved frame_1s.png"), it still gets every frame, and the symlink's
// target none.
TEST(CaptureTest, DirectoryReplacedMidwayStillGetsEveryFrame) {
    const ProgramSandbox sandbox(Painting::Generated);
    const auto dir = sandbox.dir() / "cd2";
    const auto target = sandbox.dir() / "target";
    std::filesystem::create_directory(target);
    FullPipe output;
    ProcessOptions options = without_display();
    options.working_dir = sandbox.dir();
    options.output_fd = output.write_end();
    Process capture(sandbox.command({"--capture", "cd2", "160x90", "10.5"}), options);
    // The test's own copy of the write end must go once the child has its copy; while it stayed
    // open, the reader would not see end of file after the program exits.
    output.close_write_end();
    ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(dir / "frame_1s.png"); }, 60s));
    // The rename comes first because it frees the name that the symlink then takes. The program is
    // still held at its first message, since nobody has read from the pipe yet.
    std::filesystem::rename(dir, sandbox.dir() / "cd2.old");
    std::filesystem::create_directory_symlink(target, dir);
    // Reading empties the pipe and lets the capture go on. It has to come before wait(), or the
    // program would stay blocked on its output while the test waited for it to end.
    const std::string said = output.read_all();
    const ProcessResult result = capture.wait(60s);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(said,
              "saved frame_1s.png\nsaved frame_3s.png\nsaved frame_6s.png\nsaved frame_10s.png\n");
    EXPECT_EQ(directory_names(sandbox.dir() / "cd2.old"),
              (std::vector<std::string>{"frame_10s.png", "frame_1s.png", "frame_3s.png",
                                        "frame_6s.png"}));
    // A program that looked the directory up again by name would have followed the symlink and put
    // the later frames here.
    EXPECT_TRUE(std::filesystem::is_empty(target));
}

// A reader that stops reading: the capture blocks writing "saved ..." into
// the full pipe. A stop signal still ends it, within a second and with the
// status it documents.
TEST(CaptureTest, StopSignalEndsItWithinASecondWhileItsOutputIsBlocked) {
    const ProgramSandbox sandbox(Painting::Generated);
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        // A fresh pipe for each signal, which the test does not read from, so the write can end
        // only by being interrupted.
        const FullPipe full;
        const std::string dir = "out" + std::to_string(signal);
        ProcessOptions options = without_display();
        options.working_dir = sandbox.dir();
        options.output_fd = full.write_end();
        Process capture(sandbox.command({"--capture", dir, "160x90", "100000"}), options);
        // Into the write that never ends.
        ASSERT_TRUE(wait_until([&] { return capture.blocked_in(SYS_write); }, 60s))
            << "the capture never blocked on its output";
        capture.send(signal);
        // One second is what the program is held to; the extra half second is slack for a busy
        // machine.
        const ProcessResult result = capture.wait(1500ms);
        EXPECT_FALSE(result.timed_out) << "the blocked capture ignored the signal";
        EXPECT_TRUE(result.exited) << "ended by signal " << result.signal;
        EXPECT_EQ(result.status, 128 + signal);
    }
}

}  // namespace
}  // namespace e2e
