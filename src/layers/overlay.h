#pragma once

// A screen-sized, transparent drawing overlay that is reused from frame to
// frame. Each frame starts with `begin_frame`; shapes are then written into
// `target()` with the gfx write_* primitives and each returned rectangle is
// handed to `mark`; `composite_onto` blends only those parts onto the screen,
// one band of rows at a time or the whole screen at once, and clears them
// again.
//
// On screen this is exactly the plain way (a fresh transparent overlay per
// frame, blitted whole): an untouched overlay pixel is (0, 0, 0, 0), and
// blending it leaves the screen as it was.

#include <vector>

#include "gfx/surface.h"

namespace ravelmoor {

class Overlay {
  public:
    Overlay(int w, int h);

    const gfx::SurfaceView& target() const { return surface_.view(); }
    // Makes the overlay fully transparent again where a frame was left partly
    // composited, and forgets last frame's rectangles.
    void begin_frame();
    // Records a rectangle that a write_* primitive returned.
    void mark(const gfx::Rect& written);
    // Blends what was written since begin_frame and lies inside `band` onto
    // `screen` at (0, 0), then clears that part of the overlay.
    void composite_onto(const gfx::SurfaceView& screen, const gfx::Rect& band);
    void composite_onto(const gfx::SurfaceView& screen) { composite_onto(screen, screen.bounds()); }

  private:
    gfx::Surface surface_;
    // Marked rectangles not yet wholly composited.
    std::vector<gfx::Rect> dirty_;
};

}  // namespace ravelmoor
