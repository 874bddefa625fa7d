#pragma once

// A large, faint, pale glow over the painted moon that brightens and fades on
// a 24-second breath. Anchored to the painting: it follows the camera's
// mapping of the moon, at a fixed size on screen.

#include "camera/gallop_plate.h"
#include "gfx/surface.h"

namespace ravelmoor {

class MoonShimmer {
  public:
    MoonShimmer(int w, int h);

    void step(const gfx::SurfaceView& screen, double t, const GallopPlate& plate);

    // The surface-wide alpha of the halo at frame time t: 6 to 18.
    static int breath_alpha(double t);

    const gfx::Surface& sprite() const { return sprite_; }

  private:
    gfx::Surface sprite_;
};

}  // namespace ravelmoor
