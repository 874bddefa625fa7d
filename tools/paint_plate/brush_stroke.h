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
    // The stroke's bounding box on the canvas, inclusive.
    struct Region {
        int x0;
        int y0;
        int x1;
        int y1;
        bool empty() const { return x1 < x0 || y1 < y0; }
        int width() const { return x1 - x0 + 1; }
        int height() const { return y1 - y0 + 1; }
    };

    // Sizes and clears the scratch buffers to the box round the centre line `path`.
    Region clear_region(const std::vector<Vec2>& path, double r);
    // Coverage and bristle coordinates from one piece a-b of the centre line, whose
    // half-width runs from `ra` to `rb`.
    void cover_span(Vec2 a, Vec2 b, double ra, double rb, double r, const Region& region);
    // The stroke's colour and paint ridge where it covers.
    void lay_paint(const Stroke& stroke, float opacity, const Region& region);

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
