/*
 * Checks how a list of argument strings becomes a run mode, capture settings, a host window and
 * the frame rate flag. The main table's rows each get a program name in front, go through
 * read_command_line and are compared field by field. When several modes are asked for, the order
 * is help, capture, version, host window, root, windowed, with full screen if none is. Further
 * tests cover the help text, the environment variable, and the readers for window ids and real
 * numbers. One of them changes the process environment and has to put it back.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/environment.h"

namespace ravelmoor {
namespace {

// One command line and what it must give. The fields after mode start at the capture defaults, so
// a row that leaves them out states that those defaults apply.
struct CommandLineCase {
    std::string name;
    std::vector<std::string> args;  // after the program name
    RunMode mode;
    std::string out_dir{DEFAULT_CAPTURE_DIR};
    double seconds = DEFAULT_CAPTURE_SECONDS;
    FrameSize size = DEFAULT_CAPTURE_SIZE;
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// CommandLineCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const CommandLineCase& c, std::ostream* out) { *out << c.name; }

// Every capture case that tests a duration starts from an earlier 7 s, so an
// argument that is ignored shows as 7 and one that reads as 40 would not hide.
std::vector<std::string> capture_with(std::initializer_list<std::string> tail) {
    // The tail comes after the 7, so {"xx"} becomes --capture out 7 xx. A refused argument must
    // leave the earlier value standing, not bring back the default of 40.
    std::vector<std::string> args{"--capture", "out", "7"};
    args.insert(args.end(), tail);
    return args;
}

// After --capture the next argument is the directory, whatever it looks like. Later ones are tried
// as a size and then as a duration, and one that is neither changes no capture setting. A side too
// large for an int is held at 2147483647, but a duration whose frame count does not fit an int is
// ignored. Underscores count only between two digits: 1_0.2_5e0_1 reads as 10.25e1, which is
// 102.5, while 1_.5 is refused. 1e-400 underflows to 0 and is taken.
const CommandLineCase CASES[] = {
    // Choosing the mode.
    {"no arguments", {}, RunMode::FullscreenSaver},
    {"windowed", {"--windowed"}, RunMode::WindowedSaver},
    {"windowed in capitals", {"--WINDOWED"}, RunMode::WindowedSaver},
    {"windowed mixed case", {"--Windowed"}, RunMode::WindowedSaver},
    {"windowed=1 is no flag", {"--windowed=1"}, RunMode::FullscreenSaver},
    {"one dash is no flag", {"-windowed"}, RunMode::FullscreenSaver},
    {"non-flags are ignored", {"--fast", "1280x720", "12"}, RunMode::FullscreenSaver},
    {"non-flags around windowed", {"--fast", "--windowed", "x"}, RunMode::WindowedSaver},
    {"version", {"--version"}, RunMode::Version},
    {"version in capitals", {"--VERSION"}, RunMode::Version},
    {"version before windowed", {"--version", "--windowed"}, RunMode::Version},
    {"version after windowed", {"--windowed", "--version"}, RunMode::Version},
    {"capture after version", {"--version", "--capture", "out"}, RunMode::Capture, "out"},
    {"capture before version", {"--capture", "out", "--version"}, RunMode::Capture, "out"},
    {"capture with windowed", {"--windowed", "--capture", "out"}, RunMode::Capture, "out"},
    {"help", {"--help"}, RunMode::Help},
    {"short help in capitals", {"-H"}, RunMode::Help},
    {"help=1 is no flag", {"--help=1"}, RunMode::FullscreenSaver},
    {"help wins over capture", {"--capture", "out", "--help"}, RunMode::Help},
    {"help wins over version", {"-h", "--version"}, RunMode::Help},
    {"help wins over a window id", {"--window-id", "5", "--help"}, RunMode::Help},
    {"window id", {"--window-id", "0x400FF5"}, RunMode::HostWindowSaver},
    {"window id with one dash", {"-window-id", "0x400FF5"}, RunMode::HostWindowSaver},
    {"window id in capitals", {"--WINDOW-ID", "5"}, RunMode::HostWindowSaver},
    {"window id wins over windowed", {"--windowed", "--window-id", "5"}, RunMode::HostWindowSaver},
    {"version wins over a window id", {"--window-id", "5", "--version"}, RunMode::Version},
    {"capture wins over a window id",
     {"--window-id", "5", "--capture", "out"},
     RunMode::Capture,
     "out"},
    {"root", {"--root"}, RunMode::DesktopSaver},
    {"root with one dash in capitals", {"-ROOT", "--fps"}, RunMode::DesktopSaver},
    {"root=1 is no flag", {"--root=1"}, RunMode::FullscreenSaver},
    {"root wins over windowed", {"--windowed", "-root"}, RunMode::DesktopSaver},
    {"a window id wins over root", {"-root", "--window-id", "5"}, RunMode::HostWindowSaver},
    {"version wins over root", {"--root", "--version"}, RunMode::Version},

    // The output directory.
    {"capture alone", {"--capture"}, RunMode::Capture, "capture"},
    {"capture in capitals keeps the directory's case",
     {"--CAPTURE", "Out"},
     RunMode::Capture,
     "Out"},
    {"directory that looks like a flag",
     {"--capture", "--windowed"},
     RunMode::Capture,
     "--windowed"},
    {"directory that looks like a size", {"--capture", "1920x1080"}, RunMode::Capture, "1920x1080"},
    {"directory that looks like a duration", {"--capture", "12"}, RunMode::Capture, "12"},
    {"first capture flag counts", {"--capture", "a", "--capture", "b"}, RunMode::Capture, "a"},
    {"arguments before capture are not read",
     {"1920x1080", "12", "--capture", "out"},
     RunMode::Capture,
     "out"},

    // Sizes.
    {"size then duration",
     {"--capture", "out", "1920x1080", "12"},
     RunMode::Capture,
     "out",
     12,
     {1920, 1080}},
    {"duration then size",
     {"--capture", "out", "12", "1920x1080"},
     RunMode::Capture,
     "out",
     12,
     {1920, 1080}},
    {"last size wins",
     {"--capture", "out", "640x480", "800x600"},
     RunMode::Capture,
     "out",
     40,
     {800, 600}},
    {"leading zeros", {"--capture", "out", "0640x0480"}, RunMode::Capture, "out", 40, {640, 480}},
    {"capital X is no size",
     {"--capture", "out", "640x480", "1280X720"},
     RunMode::Capture,
     "out",
     40,
     {640, 480}},
    {"star is no size", {"--capture", "out", "1280*720"}, RunMode::Capture, "out"},
    {"x alone", capture_with({"x"}), RunMode::Capture, "out", 7},
    {"xx", capture_with({"xx"}), RunMode::Capture, "out", 7},
    {"missing height",
     {"--capture", "out", "640x480", "1280x"},
     RunMode::Capture,
     "out",
     40,
     {640, 480}},
    {"missing width",
     {"--capture", "out", "640x480", "x720"},
     RunMode::Capture,
     "out",
     40,
     {640, 480}},
    {"three groups",
     {"--capture", "out", "640x480", "1x2x3"},
     RunMode::Capture,
     "out",
     40,
     {640, 480}},
    {"double x",
     {"--capture", "out", "640x480", "12xx34"},
     RunMode::Capture,
     "out",
     40,
     {640, 480}},
    {"zero width",
     {"--capture", "out", "640x480", "0x720"},
     RunMode::Capture,
     "out",
     40,
     {640, 480}},
    {"zero height",
     {"--capture", "out", "640x480", "1280x0"},
     RunMode::Capture,
     "out",
     40,
     {640, 480}},
    // Claimed by the size test, so never a duration.
    {"unusable sizes are no durations", capture_with({"1280x", "x720", "0x10"}), RunMode::Capture,
     "out", 7},
    {"a side too large for an int",
     {"--capture", "out", "99999999999x5"},
     RunMode::Capture,
     "out",
     40,
     {2147483647, 5}},

    // Durations.
    {"two durations, the last wins", {"--capture", "out", "10", "20"}, RunMode::Capture, "out", 20},
    {"white space around", capture_with({" 12 "}), RunMode::Capture, "out", 12},
    {"tab and line end around", capture_with({"\t12\n"}), RunMode::Capture, "out", 12},
    {"exponent", capture_with({"1e1"}), RunMode::Capture, "out", 10},
    {"capital exponent with sign", capture_with({"1E+2"}), RunMode::Capture, "out", 100},
    {"negative exponent", capture_with({"25e-1"}), RunMode::Capture, "out", 2.5},
    {"plus sign and point", capture_with({"+12.0"}), RunMode::Capture, "out", 12},
    {"negative", capture_with({"-1"}), RunMode::Capture, "out", -1},
    {"underscore between digits", capture_with({"1_0"}), RunMode::Capture, "out", 10},
    {"underscores in every run", capture_with({"1_0.2_5e0_1"}), RunMode::Capture, "out", 102.5},
    {"two underscores", capture_with({"1__0"}), RunMode::Capture, "out", 7},
    {"leading underscore", capture_with({"_10"}), RunMode::Capture, "out", 7},
    {"trailing underscore", capture_with({"10_"}), RunMode::Capture, "out", 7},
    {"underscore before the point", capture_with({"1_.5"}), RunMode::Capture, "out", 7},
    {"point first", capture_with({".5"}), RunMode::Capture, "out", 0.5},
    {"point last", capture_with({"5."}), RunMode::Capture, "out", 5},
    {"lone point", capture_with({"."}), RunMode::Capture, "out", 7},
    {"empty", capture_with({""}), RunMode::Capture, "out", 7},
    {"only spaces", capture_with({"   "}), RunMode::Capture, "out", 7},
    {"sign alone", capture_with({"+"}), RunMode::Capture, "out", 7},
    {"space after the sign", capture_with({"- 1"}), RunMode::Capture, "out", 7},
    {"exponent without digits", capture_with({"1e"}), RunMode::Capture, "out", 7},
    {"exponent without mantissa", capture_with({"e5"}), RunMode::Capture, "out", 7},
    {"two points", capture_with({"1.2.3"}), RunMode::Capture, "out", 7},
    {"comma as decimal point", capture_with({"1,5"}), RunMode::Capture, "out", 7},
    {"hexadecimal", capture_with({"0x1A"}), RunMode::Capture, "out", 7},
    {"binary", capture_with({"0b101"}), RunMode::Capture, "out", 7},
    {"trailing letters", capture_with({"12s"}), RunMode::Capture, "out", 7},
    {"digits of another script", capture_with({"\xD9\xA3"}), RunMode::Capture, "out", 7},
    {"infinity", capture_with({"inf"}), RunMode::Capture, "out", 7},
    {"negative infinity spelled out", capture_with({"-Infinity"}), RunMode::Capture, "out", 7},
    {"not a number", capture_with({"nan"}), RunMode::Capture, "out", 7},
    {"too large for a double", capture_with({"1e400"}), RunMode::Capture, "out", 7},
    {"too small for a double", capture_with({"1e-400"}), RunMode::Capture, "out", 0},
    {"largest frame count", capture_with({"35791394"}), RunMode::Capture, "out", 35791394},
    {"frame count beyond an int", capture_with({"35791395"}), RunMode::Capture, "out", 7},
    {"negative frame count beyond an int", capture_with({"-1e9"}), RunMode::Capture, "out", 7},
};

class CommandLineTest : public testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTest, ReadsModeAndCaptureArguments) {
    const CommandLineCase& c = GetParam();
    // Element 0 is passed over as the program name; without it the row's first argument would be
    // lost.
    std::vector<std::string> argv{"ravelmoor"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const CommandLine command_line = read_command_line(argv);
    EXPECT_EQ(command_line.mode, c.mode);
    // In the other modes the capture settings are left unchecked, so a row for them says nothing
    // about out_dir, seconds or size.
    if (c.mode != RunMode::Capture) return;
    EXPECT_EQ(command_line.capture.out_dir, c.out_dir);
    // EXPECT_DOUBLE_EQ accepts values up to 4 units in the last place apart, so a reader may
    // differ in the final bits.
    EXPECT_DOUBLE_EQ(command_line.capture.seconds, c.seconds);
    EXPECT_EQ(command_line.capture.size.width, c.size.width);
    EXPECT_EQ(command_line.capture.size.height, c.size.height);
}

// GoogleTest takes only letters, digits and underscores in these names and stops on a duplicate.
// "windowed=1 is no flag" becomes windowed_1_is_no_flag, so two row names that differ only in
// punctuation would collide.
std::string case_name(const testing::TestParamInfo<CommandLineCase>& info) {
    std::string name;
    // A plain char may be negative, as the bytes of non-ASCII text often are, and isalnum is
    // undefined for negative values other than EOF; hence the cast.
    for (char c : info.param.name)
        name.push_back(std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
    return name;
}

// The rows run under the name Cases/CommandLineTest, which keeps them apart from the plain tests
// below that share the suite name.
INSTANTIATE_TEST_SUITE_P(Cases, CommandLineTest, testing::ValuesIn(CASES), case_name);

TEST(CommandLineTest, FpsFlagAsksForTheReadout) {
    struct Case {
        std::vector<std::string> args;
        bool show_fps;
    };
    // The flag counts beside mode flags, with one dash or two and in either case, but only as a
    // whole argument: --fps=1 and fps ask for nothing.
    const Case cases[] = {
        {{"--fps"}, true},
        {{"-FPS"}, true},
        {{"--root", "--window-id", "5", "--fps"}, true},
        {{"--windowed", "--Fps"}, true},
        {{}, false},
        {{"--root"}, false},
        {{"--fps=1"}, false},
        {{"fps"}, false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv{"ravelmoor"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(read_command_line(argv).show_fps, c.show_fps) << ::testing::PrintToString(c.args);
    }
}

// Whether `flag` stands in `text` as a word of its own, not inside a longer
// flag ("-fps" inside "--fps").
bool names_flag(const std::string& text, const std::string& flag) {
    // Only a dash or a lower-case letter continues a flag; a space, comma, bracket, equals sign or
    // capital ends it.
    const auto part_of_flag = [](char c) { return c == '-' || (c >= 'a' && c <= 'z'); };
    // A hit inside a longer flag does not settle the matter: the search resumes one character
    // further on, since the flag may stand alone later in the text.
    for (std::size_t at = text.find(flag); at != std::string::npos; at = text.find(flag, at + 1)) {
        const std::size_t end = at + flag.size();
        // Both neighbours matter: the one before rejects -fps at position 1 of --fps, and the one
        // after rejects --window in --window-id. The start and end of the text count as word
        // edges, and testing for them first keeps the indexes in range.
        if ((at == 0 || !part_of_flag(text[at - 1])) &&
            (end == text.size() || !part_of_flag(text[end]))) {
            return true;
        }
    }
    return false;
}

// Every spelling the reader takes is one the help text names, and the usage
// lines show every flag in one spelling at least.
TEST(CommandLineTest, HelpNamesEveryFlagTheReaderTakes) {
    const std::string help = usage_text();
    // Takes what comes before the first blank line. With no blank line, find gives npos and substr
    // returns the whole help, so a flag named anywhere in it would pass as shown in the usage
    // lines.
    const std::string usage_lines = help.substr(0, help.find("\n\n"));
    std::map<Flag, bool> in_usage;
    for (const FlagSpelling& spelling : FLAG_SPELLINGS) {
        const std::string text(spelling.text);
        EXPECT_TRUE(names_flag(help, text)) << text << " in\n" << help;
        // operator[] enters a flag as false when first met, so a flag with no spelling in the
        // usage lines stays in the map and fails in the loop below. The || keeps a true found for
        // an earlier spelling.
        in_usage[spelling.flag] = in_usage[spelling.flag] || names_flag(usage_lines, text);
    }
    for (const auto& [flag, named] : in_usage) {
        EXPECT_TRUE(named) << "flag " << static_cast<int>(flag) << " in\n" << usage_lines;
    }
}

TEST(CommandLineTest, ProgramNameIsNeverRead) {
    // The one element here stands where the program name belongs, so no arguments are left and the
    // default mode applies.
    EXPECT_EQ(read_command_line({"--version"}).mode, RunMode::FullscreenSaver);
    // If element 0 were read, --windowed would become the capture's directory and the mode would
    // be Capture.
    EXPECT_EQ(read_command_line({"--capture", "--windowed"}).mode, RunMode::WindowedSaver);
}

// Where the host's window comes from: the flag (its next argument, as typed)
// before the variable, an empty variable as if unset. The variable is read as
// the program reads it, through the environment.
TEST(CommandLineTest, HostWindowIsNamedByTheFlagElseTheVariable) {
    struct Case {
        std::string name;
        std::vector<std::string> args;
        std::optional<std::string> variable;  // nothing: unset
        RunMode mode;
        // What named the window: the flag exactly as typed, capitals included, or else the
        // variable's name.
        std::string source;
        // Nothing when the flag is the last argument. The variable does not fill the gap even if
        // it is set, and the mode is still HostWindowSaver.
        std::optional<std::string> id_text;
    };
    // {} in the third place unsets the variable, while "" sets it to an empty string; the reader
    // must treat both alike. In rows that expect another mode, source and id_text are only
    // placeholders and are not compared.
    const Case cases[] = {
        {"variable", {}, "0x600008", RunMode::HostWindowSaver, "XSCREENSAVER_WINDOW", "0x600008"},
        {"variable with -root",
         {"-root"},
         "4194305",
         RunMode::HostWindowSaver,
         "XSCREENSAVER_WINDOW",
         "4194305"},
        {"variable wins over windowed",
         {"--windowed"},
         "7",
         RunMode::HostWindowSaver,
         "XSCREENSAVER_WINDOW",
         "7"},
        {"empty variable counts as unset", {"--windowed"}, "", RunMode::WindowedSaver, "", {}},
        {"flag wins over the variable",
         {"--Window-Id", "0x400FF5"},
         "0x600008",
         RunMode::HostWindowSaver,
         "--Window-Id",
         "0x400FF5"},
        {"first flag counts",
         {"--window-id", "1", "-window-id", "2"},
         {},
         RunMode::HostWindowSaver,
         "--window-id",
         "1"},
        {"the next argument even if it looks like a flag",
         {"--window-id", "--windowed"},
         {},
         RunMode::HostWindowSaver,
         "--window-id",
         "--windowed"},
        {"flag last has no id",
         {"--windowed", "--window-id"},
         "0x600008",
         RunMode::HostWindowSaver,
         "--window-id",
         {}},
        {"version wins over the variable", {"--version"}, "5", RunMode::Version, "", {}},
    };
    const std::string variable_name(WINDOW_ID_VARIABLE);
    // setenv and unsetenv act on the whole process, so the value found here is put back after the
    // loop. The checks in the loop are EXPECTs, which let a failing row carry on to that point; an
    // ASSERT would return early and leave a row's value behind for later tests.
    const std::optional<std::string> saved = environment_value(variable_name.c_str());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.variable) {
            // The last argument, 1, replaces the value left by the row before; with 0 the first
            // value set would stay for the rows after it.
            setenv(variable_name.c_str(), c.variable->c_str(), 1);
        } else {
            unsetenv(variable_name.c_str());
        }
        std::vector<std::string> argv{"ravelmoor"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const CommandLine command_line =
            read_command_line(argv, environment_value(variable_name.c_str()));
        EXPECT_EQ(command_line.mode, c.mode);
        if (c.mode != RunMode::HostWindowSaver) continue;
        EXPECT_EQ(command_line.host.source, c.source);
        EXPECT_EQ(command_line.host.id_text, c.id_text);
    }
    // A variable that was unset has to be unset again, since an empty string is a different state
    // of the environment.
    if (saved) {
        setenv(variable_name.c_str(), saved->c_str(), 1);
    } else {
        unsetenv(variable_name.c_str());
    }
}

TEST(ReadWindowIdTest, ReadsHexadecimalAfter0xAndDecimalOtherwiseAndRefusesTheRest) {
    struct Case {
        std::string text;
        std::optional<unsigned long> id;
    };
    // Blanks and a plus sign may come before the number but nothing may follow it: " \t12" is 12
    // and "12 " is refused. A minus is refused, where strtoul would wrap it to a large unsigned
    // value. One past the maximum is refused, not held at the limit, and the underscores that
    // durations allow are not taken here. The last row gives the length 3 to keep the null
    // character in the string; built from the literal alone it would be a valid "12".
    const Case cases[] = {
        {"0x600008", 0x600008},
        {"0x400FF5", 0x400FF5},
        {"0X400ff5", 0x400FF5},
        {"4194305", 4194305},
        // A leading zero is decimal, never octal.
        {"010", 10},
        {"010000001", 10000001},
        {"02097153", 2097153},
        {"+0012", 12},
        {"08", 8},
        {"0", 0},
        {" \t12", 12},
        {"+12", 12},
        // The largest id, and one past it, for unsigned long of either width.
        {sizeof(unsigned long) == 8 ? "18446744073709551615" : "4294967295",
         std::numeric_limits<unsigned long>::max()},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"-1", std::nullopt},
        {" -0x5", std::nullopt},
        {"12 ", std::nullopt},
        {"12abc", std::nullopt},
        {"0x", std::nullopt},
        {"0xZZ", std::nullopt},
        {"0x+5", std::nullopt},
        {"1e3", std::nullopt},
        {"1_000", std::nullopt},
        {sizeof(unsigned long) == 8 ? "18446744073709551616" : "4294967296", std::nullopt},
        {sizeof(unsigned long) == 8 ? "0x10000000000000000" : "0x100000000", std::nullopt},
        {std::string("12\0", 3), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(read_window_id(c.text), c.id);
    }
}

// Infinity and NaN come back as values here, yet the same words after --capture leave the duration
// unchanged. Code that calls read_real must therefore expect results that are not finite.
TEST(ReadRealTest, SpelledOutSpecialValuesReadAsNumbers) {
    EXPECT_EQ(read_real("inf"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(read_real(" -INFINITY "), -std::numeric_limits<double>::infinity());
    // A number too large for a double gives infinity, not an empty result.
    EXPECT_EQ(read_real("1e400"), std::numeric_limits<double>::infinity());
    // ASSERT ends the test if nothing was read, because the next line dereferences the result.
    // That line needs isnan, as NaN is unequal even to itself.
    ASSERT_TRUE(read_real("NaN").has_value());
    EXPECT_TRUE(std::isnan(*read_real("NaN")));
    // The special words count only when whole: neither a cut-off infinity nor nan with a digit
    // after it may fall back to the valid beginning.
    EXPECT_FALSE(read_real("infinit").has_value());
    EXPECT_FALSE(read_real("nan1").has_value());
}

}  // namespace
}  // namespace ravelmoor
