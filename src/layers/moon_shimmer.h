#pragma once

// A large, faint, pale glow over the painted moon that brightens and fades on
// a 24-second breath. Anchored to the painting: it follows the camera's
// mapping of the moon, at a fixed size on screen.

#include <cstdint>

#include "camera/gallop_plate.h"
#include "gfx/sprite.h"
#include "gfx/surface.h"

namespace ravelmoor {

class MoonShimmer {
  public:
    MoonShimmer(int w, int h);

    // advance, then draw over the whole screen.
    void step(const gfx::SurfaceView& screen, double t, const GallopPlate& plate);
    // Places this frame's halo over the moon of the camera's latest crop.
    void advance(double t, const GallopPlate& plate);
    // Draws the halo where it meets `band`, a rectangle of the screen.
    void draw(const gfx::SurfaceView& screen, const gfx::Rect& band) const;

    // The surface-wide alpha of the halo at frame time t: 6 to 18.
    static int breath_alpha(double t);

    const gfx::Sprite& sprite() const { return sprite_; }

  private:
    gfx::Sprite sprite_;
    ScreenPoint at_{};  // this frame's centre on screen
    std::uint8_t alpha_ = 0;
};

}  // namespace ravelmoor
