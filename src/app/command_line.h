#pragma once

// Reading the command line: which of the four outcomes to run, and for the
// capture its output directory, duration and frame size. Pure functions of
// the argument vector, so every rule can be tested without running anything.
//
// Flags are whole arguments compared without regard to letter case;
// "--capture" wins over "--version", which wins over the saver. Everything
// else is ignored without a word. The capture arguments after "--capture" are
// read in the letter case typed: the output directory right after the flag,
// then sizes (1280x720) and durations (12.5) in any order, the last of each
// kind winning. An argument the capture cannot use leaves the earlier value.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ravelmoor {

enum class RunMode { Capture, Version, FullscreenSaver, WindowedSaver };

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

struct CommandLine {
    RunMode mode = RunMode::FullscreenSaver;
    CaptureRequest capture;  // read only in RunMode::Capture
};

// `argv` is the whole argument vector; its first element, the program's
// name, is never examined.
CommandLine read_command_line(const std::vector<std::string>& argv);

// A real number: optional white space, an optional sign, digits with an
// optional decimal point that has a digit on at least one side, an optional
// exponent (e or E, optional sign, digits), optional white space. A single
// underscore may stand between two digits. The spellings inf, infinity and
// nan (any letter case, signed or not) read too. Too large a number reads as
// infinity, too small a one as zero.
std::optional<double> read_real(std::string_view text);

}  // namespace ravelmoor
