#pragma once

// The frame-rate readout "--fps" asks for, as screensaver hosts offer it
// ("Show frame rate"): two lines in the lower-left corner of each window,
//
//   FPS: 29.9     frames shown per second
//   CPU: 11.4%    the process's processor time as a share of one core
//
// over a dark box that keeps them legible on the painting in every state of
// the fog, the pale veil included. The figures are measured over about a
// second and then stay put until the next second has passed, so they can be
// read. The saver draws it after the scene and before the frame is shown;
// the capture never does.
//
//   FpsReadout readout(clock_seconds(), process_cpu_seconds());
//   each frame: readout.count_frame(clock_seconds(), process_cpu_seconds());
//               readout.draw(screen);

#include <cstdint>
#include <string>

#include "gfx/color.h"
#include "gfx/surface.h"

namespace ravelmoor {

inline constexpr double READOUT_PERIOD = 1.0;  // seconds between new figures
inline constexpr gfx::Rgb READOUT_TEXT{255, 255, 255};
inline constexpr gfx::Rgb READOUT_BOX{0, 0, 0};
inline constexpr std::uint8_t READOUT_BOX_ALPHA =
    176;  // of 255: the painting shows through, dimmed

// The readout's text for `frames` frames shown in `wall_seconds`, during
// which the process used `cpu_seconds` of processor time: "FPS: 29.9\n
// CPU: 11.4%", one decimal each. Before any figures exist (a period of no
// length) both read "-".
std::string readout_text(int frames, double wall_seconds, double cpu_seconds);

// The font's scale for a window `height` pixels high: 2 at 720 rows, 3 at
// 1080, 6 at 2160, never below 1, so the text keeps its size relative to
// the picture.
int readout_scale(int height);

// Where the box goes on a w × h screen for `text`: its lower-left corner a
// small margin from the screen's, clipped to the screen.
gfx::Rect readout_box(int w, int h, const std::string& text);

class FpsReadout {
  public:
    // Readings of the wall clock and of the process's processor time, in
    // seconds, when counting starts.
    FpsReadout(double wall_seconds, double cpu_seconds);

    // One frame was shown; the readings are taken after it. The text gets
    // new figures once READOUT_PERIOD has passed since it last changed.
    void count_frame(double wall_seconds, double cpu_seconds);

    const std::string& text() const { return text_; }

    // The box and the text, over what the screen holds (opaque).
    void draw(const gfx::SurfaceView& screen) const;

  private:
    double period_start_wall_;
    double period_start_cpu_;
    int frames_ = 0;
    std::string text_;
};

// The processor time this process has used, in seconds.
double process_cpu_seconds();

}  // namespace ravelmoor
