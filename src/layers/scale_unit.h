#pragma once

// The layers' lengths and speeds are tuned on a screen 1280 pixels wide and
// grow with the screen: one such pixel becomes u = w / SCALE_UNIT_WIDTH pixels.

namespace ravelmoor {

inline constexpr double SCALE_UNIT_WIDTH = 1280.0;  // pixels

// Screen pixels per pixel of the 1280-wide screen, for a screen w pixels wide.
constexpr double scale_unit(int w) { return w / SCALE_UNIT_WIDTH; }

}  // namespace ravelmoor
