#pragma once

// Maps the plate's fractional coordinates to pixels of the canvas being painted,
// so every shape scales with the requested size.

#include "camera/plate_anchors.h"
#include "paint_plate/geometry.h"

namespace paint {

class Frame {
  public:
    Frame(int width, int height) : width_(width), height_(height) {}

    int width() const { return width_; }
    int height() const { return height_; }

    // A point given as fractions of width and height.
    Vec2 at(double fx, double fy) const { return {fx * width_, fy * height_}; }
    Vec2 at(ravelmoor::PlatePoint p) const { return at(p.x, p.y); }

    // A length given as a fraction of the width.
    double span(double fraction_of_width) const { return fraction_of_width * width_; }

    // Back from pixels to fractions.
    double fx(double x) const { return x / width_; }
    double fy(double y) const { return y / height_; }

  private:
    int width_;
    int height_;
};

}  // namespace paint
