#pragma once

// A screen-sized, transparent drawing overlay that is reused from frame to
// frame. Shapes are written into `target()` with the gfx write_* primitives
// and each returned rectangle is handed to `mark`; `composite_onto` then
// blends only those parts onto the screen and clears them again.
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
    // Records a rectangle that a write_* primitive returned.
    void mark(const gfx::Rect& written);
    // Blends everything written since the last call onto `screen` at (0, 0),
    // then leaves the overlay fully transparent again.
    void composite_onto(const gfx::SurfaceView& screen);

  private:
    gfx::Surface surface_;
    std::vector<gfx::Rect> dirty_;
};

}  // namespace ravelmoor
