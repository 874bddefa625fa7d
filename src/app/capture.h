#pragma once

// Capture mode: renders the scene off-screen at a fixed 60 frames a second
// from t = 0 and writes the frames of a fixed schedule to PNG files, printing
// "saved <name>" for each. Same arguments, same images (except where a leaf
// has re-entered the screen at a position of its own choosing).
//
// Frames after the last one written show in no file, so the capture stops
// there: a duration that reaches no shot draws nothing.
//
// Exit status: 0 when the last frame is drawn; 1 with a diagnostic when the
// painting is missing or a directory or file cannot be written; 128 + the
// signal's number (130, 143) when Ctrl-C or SIGTERM stops it between frames.
// Before the first frame those signals end it by their default action.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ravelmoor {

inline constexpr int CAPTURE_FPS = 60;  // the capture's own frame rate, frames per second
// Where fallen leaves come back in proof frames; any fixed value serves.
inline constexpr std::uint32_t CAPTURE_RANDOM_SEED = 1;
// The widest and tallest frame the capture draws, in pixels.
inline constexpr int MAX_CAPTURE_SIDE = 16384;

// The proof frames' time stamps, in seconds: the push-in, the fog burst's
// quarter, middle and three quarters, and the second cycle's start.
inline constexpr std::array<double, 13> SHOT_TIMES = {1,  3,    6,  10,   15, 20, 25,
                                                      29, 31.5, 33, 34.5, 37, 39};

struct Shot {
    int frame = 0;     // index of the frame written
    std::string name;  // file name in the output directory
    bool operator==(const Shot&) const = default;
};

struct CapturePlan {
    int total = 0;  // frames the duration spans: 0 .. total - 1
    // Every time stamp below the duration; one whose frame is not below
    // `total` is never drawn, so never written.
    std::vector<Shot> shots;
    // Frames drawn: 0 up to the last shot written. Those after it would show
    // in no file, so the capture stops there; 0 when no shot is written.
    int drawn = 0;
};

// int(seconds × 60), or nothing when that is not finite or does not fit an int.
std::optional<int> capture_frame_count(double seconds);

// The frames to draw and the shots among them; `seconds` must have a frame count.
CapturePlan plan_capture(double seconds);

// Runs the capture; returns the exit status (see above). Failures that end
// the program are thrown.
int run_capture(const std::filesystem::path& out_dir, double seconds, int w, int h);

}  // namespace ravelmoor
