#pragma once

// The interactive saver: the scene on the display, paced to FPS frames a
// second, until the user presses a key, clicks or moves the pointer (see
// exit_rules.h). The frame in which that input arrives is still drawn and
// shown. Returns 0; failures to open the display are thrown.

namespace ravelmoor {

enum class SaverWindow { Fullscreen, Windowed };

inline constexpr int WINDOW_X = 60;     // desktop pixels
inline constexpr int WINDOW_Y = 40;     // desktop pixels
inline constexpr int WINDOW_W = 1100;   // pixels
inline constexpr int WINDOW_H = 640;    // pixels
inline constexpr double MAX_DT = 0.05;  // seconds: a slow frame moves things at most this far

int run_saver(SaverWindow window = SaverWindow::Fullscreen);

// The frame interval dt for a frame that took `elapsed_ms` whole
// milliseconds: that time in seconds, at most MAX_DT.
double saver_dt(int elapsed_ms);

}  // namespace ravelmoor
