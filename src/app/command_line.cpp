/*
 * Turns the program's arguments into one CommandLine, without touching the environment, the disk
 * or the display. read_command_line matches flags against a lower-cased copy of the arguments,
 * picks a single mode by a fixed precedence, and goes back to the arguments as typed for the
 * values that follow a flag. For a capture it hands over to read_capture_arguments, which tries
 * each argument first as a size and then as a duration. Number readers report unusable text
 * through an empty optional or a SizeReading, so a bad value never throws here. A window id is
 * passed on as text; read_window_id converts it separately.
 */
#include "app/command_line.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <limits>

#include "app/capture.h"

namespace ravelmoor {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Only A to Z change, so the bytes of a UTF-8 argument pass through untouched whatever the locale.
char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lower_case(std::string_view text) {
    std::string lowered(text);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), lower_ascii);
    return lowered;
}

// The result still points into the caller's characters, so it must not outlive them; text that is
// all white space comes back empty.
std::string_view trim_spaces(std::string_view text) {
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

// Copies a run of digits starting at `at` into `out`, skipping a single
// underscore that stands between two digits; returns how many digits it read.
std::size_t read_digit_run(std::string_view text, std::size_t& at, std::string& out) {
    // Counts digits only, not underscores: "1_000" appends "1000" and gives 4. With "1__0" the run
    // stops at the first underscore, and with "_1" it reads nothing; `at` is left on the offending
    // character for the caller to refuse.
    std::size_t digits = 0;
    while (at < text.size()) {
        if (is_digit(text[at])) {
            out.push_back(text[at]);
            ++at;
            ++digits;
        } else if (text[at] == '_' && digits > 0 && at + 1 < text.size() &&
                   is_digit(text[at + 1])) {
            ++at;
        } else {
            break;
        }
    }
    return digits;
}

// A decimal integer of digits 0-9; one too large for an int reads as INT_MAX,
// beyond MAX_CAPTURE_SIDE, so such a size ends in the capture's "too large"
// diagnostic.
int read_side(std::string_view digits) {
    // Clamping after each digit keeps value * 10 + 9 far inside a long long however many digits
    // come, and once at INT_MAX the value stays there.
    long long value = 0;
    for (char c : digits) {
        value = std::min<long long>(value * 10 + (c - '0'), INT_MAX);
    }
    return static_cast<int>(value);
}

// The two failures differ for the caller: NotASize text may still be a duration, while Unusable
// text is dropped at once and leaves the earlier size standing.
enum class SizeReading { NotASize, Unusable, Usable };

struct SizeArgument {
    SizeReading reading = SizeReading::NotASize;
    FrameSize size;
};

// Anything made of digits and at least one lower-case x, with at least one
// digit, is claimed as a size; only "digits x digits" with both sides above
// zero can be used.
SizeArgument read_size(std::string_view text) {
    const std::size_t x = text.find('x');
    if (x == std::string_view::npos) return {};
    bool any_digit = false;
    for (char c : text) {
        if (c == 'x') continue;
        if (!is_digit(c)) return {};
        any_digit = true;
    }
    if (!any_digit) return {};
    // "1280x720" has its x at 4 and passes; "x720", "1280x" and "1x2x3" do not. Both halves are
    // therefore non-empty when read_side gets them.
    const bool two_groups =
        x > 0 && x + 1 < text.size() && text.find('x', x + 1) == std::string_view::npos;
    if (!two_groups) return {SizeReading::Unusable, {}};
    const FrameSize size{read_side(text.substr(0, x)), read_side(text.substr(x + 1))};
    if (size.width == 0 || size.height == 0) return {SizeReading::Unusable, {}};
    return {SizeReading::Usable, size};
}

// A duration is usable when it is finite and its frame count fits an int.
std::optional<double> read_duration(std::string_view text) {
    // The frame count is what rules out inf, nan and huge values: 1e8 seconds would be 6e9 frames,
    // beyond an int. A negative duration has a count that fits, so it is accepted.
    const std::optional<double> seconds = read_real(text);
    if (!seconds || !capture_frame_count(*seconds)) return std::nullopt;
    return seconds;
}

CaptureRequest read_capture_arguments(const std::vector<std::string>& argv,
                                      std::size_t capture_flag) {
    CaptureRequest request;
    const std::size_t directory = capture_flag + 1;
    if (directory >= argv.size()) return request;
    // Whatever follows the flag becomes the directory, even text that looks like a size or another
    // flag.
    request.out_dir = argv[directory];
    for (std::size_t i = directory + 1; i < argv.size(); ++i) {
        const SizeArgument size = read_size(argv[i]);
        if (size.reading == SizeReading::Usable) {
            request.size = size.size;
        } else if (size.reading == SizeReading::NotASize) {
            if (const auto seconds = read_duration(argv[i])) request.seconds = *seconds;
        }
    }
    return request;
}

}  // namespace

// Checks the syntax itself while building a cleaned copy in `number`, which strtod then converts:
// " 1_000.5E3 " becomes "1000.5e3" and reads as 1000500.
std::optional<double> read_real(std::string_view text) {
    text = trim_spaces(text);
    std::string number;
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        number.push_back(text[at]);
        ++at;
    }
    const std::string name = lower_case(text.substr(at));
    // At this point `number` holds at most the sign, so comparing it with "-" is enough to choose
    // the infinity.
    if (name == "inf" || name == "infinity") {
        return number == "-" ? -std::numeric_limits<double>::infinity()
                             : std::numeric_limits<double>::infinity();
    }
    if (name == "nan") return std::numeric_limits<double>::quiet_NaN();

    std::size_t digits = read_digit_run(text, at, number);
    if (at < text.size() && text[at] == '.') {
        number.push_back('.');
        ++at;
        // Digits on both sides of the point are added up, so "5." and ".5" pass while "." alone is
        // refused below.
        digits += read_digit_run(text, at, number);
    }
    if (digits == 0) return std::nullopt;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        number.push_back('e');
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
            number.push_back(text[at]);
            ++at;
        }
        if (read_digit_run(text, at, number) == 0) return std::nullopt;
    }
    // Leftover characters refuse the whole text, as in "12.5s" or "1_.5".
    if (at != text.size()) return std::nullopt;
    // The text is now plain C syntax, and the program never changes LC_NUMERIC
    // from "C" (the saver sets LC_CTYPE alone), so strtod reads the point as
    // the decimal point. It gives infinity for numbers beyond a double's range
    // and zero below it.
    return std::strtod(number.c_str(), nullptr);
}

std::optional<unsigned long> read_window_id(std::string_view text) {
    const std::string id(text);
    const std::size_t first = id.find_first_not_of(" \t\n\v\f\r");
    if (first == std::string::npos || id[first] == '-') return std::nullopt;
    // Hexadecimal after 0x, decimal otherwise: a leading zero is no octal
    // prefix, whatever strtoul would make of it.
    std::size_t digits = first;
    if (id[digits] == '+') ++digits;
    // For "0x" with no digits after it, strtoul converts just the 0 and stops at the x, so the end
    // check below refuses it.
    const bool hexadecimal = id.size() > digits + 1 && id[digits] == '0' &&
                             (id[digits + 1] == 'x' || id[digits + 1] == 'X');
    char* end = nullptr;
    // strtoul sets errno only on failure, and its overflow result is also a valid unsigned long,
    // so a stale ERANGE would refuse a good id.
    errno = 0;
    const unsigned long value = std::strtoul(id.c_str(), &end, hexadecimal ? 16 : 10);
    // Requiring the end of the string also refuses trailing white space, unlike read_real.
    if (end == id.c_str() || end != id.c_str() + id.size() || errno == ERANGE) return std::nullopt;
    return value;
}

// This text is kept by hand, apart from FLAG_SPELLINGS and the DEFAULT_CAPTURE_ constants, so a
// change there needs one here too.
std::string usage_text() {
    return "Usage: ravelmoor [--fps] [--root | --windowed | --window-id ID]\n"
           "       ravelmoor --capture [DIR] [WxH] [SECONDS]\n"
           "       ravelmoor --version | --help\n"
           "\n"
           "With no flag the saver covers every monitor until a key, a click or a move\n"
           "of the pointer.\n"
           "\n"
           "  --windowed         run in a 1100x640 window\n"
           "  --window-id ID, -window-id ID\n"
           "                     draw into the X window ID (0x600008 or 6291464), as\n"
           "                     screensaver hosts ask; without this flag the\n"
           "                     XSCREENSAVER_WINDOW variable names the window, if set\n"
           "  --fps, -fps        show the frame rate and the processor time drawing takes\n"
           "                     in the lower-left corner (not in the capture)\n"
           "  -root, --root      be the desktop's background on X11, behind every window,\n"
           "                     until a signal ends it (input does not); start it with\n"
           "                     the session to keep it (see the manual); with a host's\n"
           "                     window named it changes nothing\n"
           "  --capture [DIR] [WxH] [SECONDS]\n"
           "                     render proof frames to PNG files in DIR (default capture)\n"
           "  --version          print the version\n"
           "  -h, --help         print this text\n";
}

CommandLine read_command_line(const std::vector<std::string>& argv,
                              const std::optional<std::string>& window_variable) {
    std::vector<std::string> args;
    // Skipping the program's name shifts every index by one between args and argv.
    for (std::size_t i = 1; i < argv.size(); ++i) args.push_back(lower_case(argv[i]));
    // The first argument that is a spelling of `flag`, or args.end().
    const auto find = [&args](Flag flag) {
        return std::find_if(args.begin(), args.end(), [flag](const std::string& arg) {
            return std::any_of(std::begin(FLAG_SPELLINGS), std::end(FLAG_SPELLINGS),
                               [&](const FlagSpelling& spelling) {
                                   return spelling.flag == flag && spelling.text == arg;
                               });
        });
    };
    const auto has = [&](Flag flag) { return find(flag) != args.end(); };

    CommandLine command_line;
    command_line.show_fps = has(Flag::Fps);
    const auto capture = find(Flag::Capture);
    const auto window_id = find(Flag::WindowId);
    // The order of these branches is the precedence. A flag counts wherever it stands, even in a
    // value's place: "--capture --help" prints the help.
    if (has(Flag::Help)) {
        command_line.mode = RunMode::Help;
    } else if (capture != args.end()) {
        command_line.mode = RunMode::Capture;
        // args[i] is argv[i + 1].
        const auto flag_index = static_cast<std::size_t>(capture - args.begin()) + 1;
        // Passes argv rather than args, since lower-casing would change the directory's name. In
        // "ravelmoor --fps --capture Out" the flag is args[1], so flag_index is 2 and the
        // directory argv[3].
        command_line.capture = read_capture_arguments(argv, flag_index);
    } else if (has(Flag::Version)) {
        command_line.mode = RunMode::Version;
    } else if (window_id != args.end()) {
        command_line.mode = RunMode::HostWindowSaver;
        const auto flag_index = static_cast<std::size_t>(window_id - args.begin()) + 1;
        command_line.host.source = argv[flag_index];
        // With the flag last, id_text stays empty but the mode is still HostWindowSaver; the
        // variable is not consulted instead.
        if (flag_index + 1 < argv.size()) command_line.host.id_text = argv[flag_index + 1];
    } else if (window_variable) {
        command_line.mode = RunMode::HostWindowSaver;
        command_line.host.source = WINDOW_ID_VARIABLE;
        command_line.host.id_text = *window_variable;
    } else if (has(Flag::Root)) {
        command_line.mode = RunMode::DesktopSaver;
    } else if (has(Flag::Windowed)) {
        command_line.mode = RunMode::WindowedSaver;
    } else {
        command_line.mode = RunMode::FullscreenSaver;
    }
    return command_line;
}

}  // namespace ravelmoor
