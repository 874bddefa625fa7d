#pragma once

// Ember-orange autumn leaves blowing across the whole scene: a fixed set laid
// out once from a seeded generator; each falls, drifts left on the wind,
// sways and turns, and is drawn as a filled six-point outline into one
// translucent overlay per frame. A leaf falling out at the bottom re-enters at
// the top at a new, unrepeatable x; one drifting out at the left re-enters at
// the right. Screen space; the camera plays no part.

#include <array>
#include <vector>

#include "gfx/color.h"
#include "gfx/draw.h"
#include "gfx/surface.h"
#include "layers/overlay.h"

namespace ravelmoor {

struct Leaf {
    double bx;    // base x of the centre before the sway, pixels
    double y;     // y of the centre, pixels
    double fall;  // pixels per second, downward
    double wind;  // pixels per second, always negative
    double amp;   // sway amplitude, pixels
    double ss;    // sway angular speed, radians per second
    double ph;    // sway phase, radians
    double ang;   // rotation, radians; never wrapped
    double spin;  // radians per second
    double s;     // pixels per unit of the leaf shape
    gfx::Rgb c;
    int a;  // fill alpha, 140 to 205
};

// The number of leaves on a screen w pixels wide.
int leaf_count(int w);

// The leaf's six screen points, centred at (x, y): the outline rotated by
// `ang`, scaled by `s`, then stretched vertically.
std::array<gfx::Point, 6> leaf_outline(double x, double y, double ang, double s);

class EmberLeaves {
  public:
    EmberLeaves(int w, int h);

    // advance, then draw over the whole screen.
    void step(const gfx::SurfaceView& screen, double t, double dt);
    // Moves every leaf and writes this frame's leaves into the overlay.
    void advance(double t, double dt);
    // Blends the overlay's part inside `band` onto the screen. A frame's
    // bands may come in any order; a band drawn twice adds nothing more.
    void draw(const gfx::SurfaceView& screen, const gfx::Rect& band);

    const std::vector<Leaf>& leaves() const { return leaves_; }

  private:
    int w_;
    int h_;
    std::vector<Leaf> leaves_;
    Overlay overlay_;
};

}  // namespace ravelmoor
