#pragma once

// One brush stroke: a flat colour laid along a smooth curve, narrowing where the
// brush lands and lifts, with bristle streaks in both its colour and its paint.

#include <cstdint>
#include <vector>

#include "paint_plate/color.h"
#include "paint_plate/geometry.h"
#include "paint_plate/grid.h"

namespace paint {

struct Stroke {
    std::vector<Vec2> points;  // control points of the centre line, in pixels
    Rgb colour;
    double radius;  // pixels
    std::uint32_t bristle_seed;
};

// Lays strokes on a canvas and on its paint-height field.
class StrokeRenderer {
  public:
    // `scale` is the canvas width over the width the brushes were chosen for; bristles
    // keep their width relative to the stroke at every size.
    StrokeRenderer(Image& canvas, Mask& height, double scale)
        : canvas_(canvas), height_(height), scale_(scale) {}

    void draw(const Stroke& stroke, float opacity);

  private:
    Image& canvas_;
    Mask& height_;
    double scale_;
    // Scratch buffers over the stroke's bounding box, kept to avoid reallocating.
    std::vector<float> cover_;
    std::vector<float> nearest_;
    std::vector<float> across_;
    std::vector<double> bristle_;
};

}  // namespace paint
