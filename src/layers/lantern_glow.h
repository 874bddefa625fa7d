#pragma once

// The lantern burning: a wide soft orange halo breathing slowly around it and
// a smaller, brighter flame core flickering on three sines, both centred on
// the lantern's screen position each frame (they ride the camera, at a fixed
// size). `step` returns the flicker, which drives the sparks' emission.

#include <cstdint>

#include "camera/gallop_plate.h"
#include "gfx/sprite.h"
#include "gfx/surface.h"

namespace ravelmoor {

// The flame's flicker at frame time t: mean 0.8, within about 0.602 to 0.999.
double lantern_flicker(double t);
// The halo's slow breath at frame time t: 0.56 to 1.0, period 6.1 s.
double lantern_breathe(double t);

class LanternGlow {
  public:
    LanternGlow(int w, int h);

    // Draws the glow and returns this frame's flicker, unclamped: advance,
    // then draw over the whole screen.
    double step(const gfx::SurfaceView& screen, double t, const GallopPlate& plate);
    // Places this frame's glow on the lantern of the camera's latest crop;
    // returns the flicker.
    double advance(double t, const GallopPlate& plate);
    // Draws the halo, then the core, where they meet `band`.
    void draw(const gfx::SurfaceView& screen, const gfx::Rect& band) const;

    // Surface alphas of the two sprites at frame time t.
    static int halo_alpha(double t);
    static int core_alpha(double t);

    const gfx::Sprite& halo() const { return halo_; }
    const gfx::Sprite& core() const { return core_; }

  private:
    gfx::Sprite halo_;
    gfx::Sprite core_;
    ScreenPoint at_{};  // this frame's lantern on screen
    std::uint8_t halo_alpha_ = 0;
    std::uint8_t core_alpha_ = 0;
};

}  // namespace ravelmoor
