#pragma once

// Reading the command line: which outcome to run, for the capture its output
// directory, duration and frame size, and for a host's window its id. Pure
// functions of the argument vector (and of the one environment variable that
// can name a window, passed in), so every rule can be tested without running
// anything.
//
// Flags are whole arguments compared without regard to letter case. "--help"
// or "-h" wins over everything; then "--capture", then "--version", then a
// host's window ("--window-id ID" or "-window-id ID", else the
// XSCREENSAVER_WINDOW variable), then "--root" or "-root" (the desktop's
// background), then "--windowed", then fullscreen. "--fps" (or "-fps"), which
// screensaver hosts pass for "Show frame rate", puts a frame-rate readout on
// every saver (never on the capture). Hosts pass "-root" too, but always with
// a window of theirs named, which wins; everything else is ignored without a
// word.
//
// The capture arguments after "--capture" are read in the letter case typed:
// the output directory right after the flag, then sizes (1280x720) and
// durations (12.5) in any order, the last of each kind winning. An argument
// the capture cannot use leaves the earlier value.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ravelmoor {

enum class RunMode {
    Help,
    Capture,
    Version,
    HostWindowSaver,
    DesktopSaver,
    WindowedSaver,
    FullscreenSaver
};

struct FrameSize {
    int width = 0;
    int height = 0;
    constexpr bool operator==(const FrameSize&) const = default;
};

inline constexpr std::string_view DEFAULT_CAPTURE_DIR = "capture";
inline constexpr double DEFAULT_CAPTURE_SECONDS = 40.0;
inline constexpr FrameSize DEFAULT_CAPTURE_SIZE{1280, 720};

struct CaptureRequest {
    std::string out_dir{DEFAULT_CAPTURE_DIR};
    double seconds = DEFAULT_CAPTURE_SECONDS;
    FrameSize size = DEFAULT_CAPTURE_SIZE;
};

inline constexpr std::string_view WINDOW_ID_VARIABLE = "XSCREENSAVER_WINDOW";

// The flags read_command_line knows.
enum class Flag { Help, Capture, Version, WindowId, Windowed, Fps, Root };

struct FlagSpelling {
    Flag flag;
    std::string_view text;  // lower case; arguments are compared lower-cased
};

// Every spelling the reader takes, and the only place it learns them.
inline constexpr FlagSpelling FLAG_SPELLINGS[] = {
    {Flag::Help, "--help"},
    {Flag::Help, "-h"},
    {Flag::Capture, "--capture"},
    {Flag::Version, "--version"},
    {Flag::WindowId, "--window-id"},
    {Flag::WindowId, "-window-id"},
    {Flag::Windowed, "--windowed"},
    {Flag::Fps, "--fps"},
    {Flag::Fps, "-fps"},
    {Flag::Root, "-root"},
    {Flag::Root, "--root"},
};

// Where the host's window was named, and the id as given there, unread.
struct HostWindowRequest {
    std::string source;                  // "--window-id" (as typed) or XSCREENSAVER_WINDOW
    std::optional<std::string> id_text;  // none when the flag ends the command line
};

struct CommandLine {
    RunMode mode = RunMode::FullscreenSaver;
    CaptureRequest capture;  // read only in RunMode::Capture
    HostWindowRequest host;  // read only in RunMode::HostWindowSaver
    bool show_fps = false;   // read only in the saver modes
};

// `argv` is the whole argument vector; its first element, the program's
// name, is never examined. `window_variable` is XSCREENSAVER_WINDOW's value
// as environment_value() reads it: an empty value counts as unset, the way a
// shell's `VAR=` clears a variable.
CommandLine read_command_line(const std::vector<std::string>& argv,
                              const std::optional<std::string>& window_variable = std::nullopt);

// A window id: optional white space, an optional plus sign, then
// hexadecimal after 0x or 0X, decimal otherwise (a leading 0 included, as
// the manual promises; strtoul would read it as octal). Anything else is refused: no digits,
// anything after them, a minus sign (which strtoul would wrap around) or a
// number beyond an unsigned long.
std::optional<unsigned long> read_window_id(std::string_view text);

// The short usage text "--help" prints, ending in a line end.
std::string usage_text();

// A real number: optional white space, an optional sign, digits with an
// optional decimal point that has a digit on at least one side, an optional
// exponent (e or E, optional sign, digits), optional white space. A single
// underscore may stand between two digits. The spellings inf, infinity and
// nan (any letter case, signed or not) read too. Too large a number reads as
// infinity, too small a one as zero.
std::optional<double> read_real(std::string_view text);

}  // namespace ravelmoor
