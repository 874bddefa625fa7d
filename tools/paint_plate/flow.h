#pragma once

// The directions the brush follows. Where the picture has clear contours the
// strokes run along them; where it is flat the painter's own habit takes over:
// rings round the moon, level streaks in the sky and fog, trailing left.

#include "paint_plate/frame.h"
#include "paint_plate/geometry.h"
#include "paint_plate/grid.h"

namespace paint {

class FlowField {
  public:
    // Built from a reference picture, smoothing its contours over `smoothing` pixels.
    FlowField(const Image& reference, const Frame& frame, double smoothing);

    // A unit direction at a pixel position; its sign carries no meaning.
    Vec2 at(Vec2 p) const;

  private:
    Vec2 habit(Vec2 p) const;

    Frame frame_;
    Image tensor_;  // smoothed structure tensor: r = gx*gx, g = gx*gy, b = gy*gy
    float strong_edge_;
};

}  // namespace paint
