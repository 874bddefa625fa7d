#pragma once

// The night sky: its gradient, the torn clouds and the full moon with its glow.

#include "paint_plate/frame.h"
#include "paint_plate/grid.h"

namespace paint {

// Moon radius as a fraction of the plate width.
inline constexpr double MOON_RADIUS = 0.066;

void paint_sky(Image& canvas, const Frame& frame);

}  // namespace paint
