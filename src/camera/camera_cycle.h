#pragma once

// The camera's cycle: how far it pushes in and how it moves, which the
// camera follows each frame and the painting's prepared copies are sized for.

namespace ravelmoor {

inline constexpr double ZOOM_LO = 1.03;
inline constexpr double ZOOM_HI = 1.3;
inline constexpr double CYCLE = 36.0;   // seconds
inline constexpr double FADE = 6.0;     // seconds, at the end of each cycle
inline constexpr double STRIDE = 1.85;  // gallop strides per second
// The zoom's pulse at the stride, as a fraction of the zoom either way.
inline constexpr double PULSE_DEPTH = 0.005;

}  // namespace ravelmoor
