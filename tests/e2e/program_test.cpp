// The real program's command line outside the capture: the version line, and
// the saver's failure without a display.

#include <gtest/gtest.h>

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
            EXPECT_TRUE(result.exited);
            EXPECT_EQ(result.status, 0);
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
            EXPECT_TRUE(result.exited) << "ended by signal " << result.signal;
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(result.err, "ravelmoor: cannot write to standard output\n");
        }
    }
}

TEST(ProgramTest, CaptureOutranksVersion) {
    const ProgramSandbox sandbox(Painting::Generated);
    const ProcessResult result =
        sandbox.run({"--version", "--capture", "out", "160x90", "1.5"}, without_display());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "saved frame_1s.png\n");
}

TEST(ProgramTest, SaverWithoutADisplayEndsWithOneLine) {
    const ProgramSandbox sandbox(Painting::Generated);
    // The X11 driver without a display fails for certain; left to choose,
    // SDL might try a console driver instead.
    ProcessOptions options = without_display();
    options.env["SDL_VIDEODRIVER"] = "x11";
    for (const char* mode : {"--windowed", "--fullscreen-is-the-default"}) {
        SCOPED_TRACE(mode);
        const ProcessResult result = sandbox.run({mode}, options);
        EXPECT_TRUE(result.exited) << "ended by signal " << result.signal;
        EXPECT_NE(result.status, 0);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err.rfind("ravelmoor: ", 0), 0u) << result.err;
        EXPECT_EQ(lines_of(result.err).size(), 1u) << result.err;
    }
}

}  // namespace
}  // namespace e2e
