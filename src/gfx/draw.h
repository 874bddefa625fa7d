#pragma once

// Drawing primitives. They WRITE their RGBA colour into the target's pixels,
// replacing what was there: nothing here blends. Blending happens later, when
// the target is blitted. Each returns the rectangle of pixels it wrote
// (clipped to the target; empty when nothing was written), so callers can
// clear or composite just that part of an overlay.
//
// Coverage: a pixel (x, y) belongs to a shape when its centre (x + 0.5, y + 0.5)
// lies inside it (edges half-open, so shapes sharing an edge never both claim
// a pixel).
//   write_circle   centre and radius are truncated toward zero to whole
//                  pixels first, so the disc is symmetric about a pixel corner:
//                  radius r covers a 2r × 2r square's inscribed disc.
//   write_polygon  any simple polygon through real-valued points (even-odd).
//   write_line     a band `width` pixels wide centred on the real segment,
//                  with flat ends; a zero-length segment writes a width × width
//                  square.

#include <cstdint>
#include <span>
#include <vector>

#include "gfx/color.h"
#include "gfx/surface.h"

namespace gfx {

struct Point {
    double x = 0;
    double y = 0;
};

// Pixels [first, end) of row y, all of one RGBA colour, packed as an alpha
// surface stores it.
struct Run {
    int y = 0;
    int first = 0;
    int end = 0;
    std::uint32_t color = 0;
};

// A width × height target that keeps what the write_* primitives write as
// runs, in the order written, instead of as pixels: clipped as a surface of
// that size would clip, and replayed in order onto one, the same pixels.
// Full-screen overlays kept this way hold a frame's shapes, not the screen.
class RunList {
  public:
    RunList(int width, int height) : width_(width), height_(height) {}

    int width() const { return width_; }
    int height() const { return height_; }
    Rect bounds() const { return {0, 0, width_, height_}; }
    std::span<const Run> runs() const { return runs_; }
    // Forgets every run; the memory stays for the next frame's.
    void clear() { runs_.clear(); }
    // Appends a run, which the caller has clipped to the bounds.
    void add(int y, int first, int end, Rgba color) {
        runs_.push_back({y, first, end, pack(color)});
    }

  private:
    int width_ = 0;
    int height_ = 0;
    std::vector<Run> runs_;
};

Rect write_circle(const SurfaceView& target, double centre_x, double centre_y, double radius,
                  Rgba color);
Rect write_circle(RunList& target, double centre_x, double centre_y, double radius, Rgba color);

// The pixels [first, end) of row y that write_circle covers for the whole
// centre (centre_x, centre_y) and whole radius `radius`, on an unbounded
// target; first >= end when the row misses the disc.
struct CircleRow {
    int first = 0;
    int end = 0;
};
CircleRow circle_row(int centre_x, int centre_y, int radius, int y);
Rect write_polygon(const SurfaceView& target, std::span<const Point> points, Rgba color);
Rect write_polygon(RunList& target, std::span<const Point> points, Rgba color);
Rect write_line(const SurfaceView& target, Point from, Point to, int width, Rgba color);
Rect write_line(RunList& target, Point from, Point to, int width, Rgba color);

}  // namespace gfx
