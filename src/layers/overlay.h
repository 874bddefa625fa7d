#pragma once

// A screen-sized, transparent drawing overlay that is reused from frame to
// frame. Each frame starts with `begin_frame`; shapes are then written into
// `target()` with the gfx write_* primitives, all of them before the frame's
// first `composite_onto`, which blends the overlay's rows within a band onto
// the screen, one band at a time or the whole screen at once.
//
// On screen this is exactly the plain way (a fresh transparent overlay per
// frame, blitted whole): an unwritten overlay pixel is (0, 0, 0, 0), and
// blending it leaves the screen as it was. But the overlay is never stored
// whole: it keeps the shapes' runs and resolves one row at a time, so its
// memory is that of a frame's shapes and one row, however far across the
// screen the shapes have travelled over the hours.

#include <cstdint>
#include <vector>

#include "gfx/draw.h"
#include "gfx/surface.h"

namespace ravelmoor {

class Overlay {
  public:
    Overlay(int w, int h);

    gfx::RunList& target() { return runs_; }
    // Forgets the last frame's shapes, composited or not.
    void begin_frame();
    // Blends the rows of the overlay that `band` spans onto `screen` at
    // (0, 0). Each row reaches the screen once a frame: a row composited
    // before adds nothing the second time.
    void composite_onto(const gfx::SurfaceView& screen, const gfx::Rect& band);
    void composite_onto(const gfx::SurfaceView& screen) { composite_onto(screen, screen.bounds()); }

  private:
    // Sorts the runs by row, keeping the order they were written in.
    void index_rows();
    void composite_row(const gfx::SurfaceView& screen, int y);

    gfx::RunList runs_;
    bool indexed_ = false;
    // Row y's runs, in the order written, are by_row_[row_start_[y] ..
    // row_end_[y]); row_end_[y] falls back to row_start_[y] once the row is
    // composited.
    std::vector<std::uint32_t> by_row_;
    std::vector<std::uint32_t> row_start_;
    std::vector<std::uint32_t> row_end_;
    // One row of the overlay, transparent between uses.
    gfx::Surface row_;
};

}  // namespace ravelmoor
