#pragma once

// The whole frame: the plate camera and the effect layers, built once for the
// screen size and drawn in a fixed order each frame. The draw order lives
// here and nowhere else; the layers know nothing of one another, and the
// scene hands each the signals it needs (veil strength, flicker, the camera).

#include <filesystem>

#include "camera/gallop_plate.h"
#include "gfx/surface.h"
#include "layers/ember_leaves.h"
#include "layers/fog.h"
#include "layers/hoof_dust.h"
#include "layers/lantern_glow.h"
#include "layers/moon_shimmer.h"
#include "layers/sparks.h"

namespace ravelmoor {

class Scene {
  public:
    // Uses the painting found by find_plate(); throws PlateNotFound before
    // building anything else when there is none.
    Scene(int w, int h);
    // Uses the painting at `plate_path`.
    Scene(int w, int h, const std::filesystem::path& plate_path);

    // Draws one frame for frame time t; the frame interval is read from DT.
    void step(const gfx::SurfaceView& screen, double t);

    const GallopPlate& plate() const { return plate_; }

  private:
    Scene(int w, int h, GallopPlate plate);

    // Members are built in declaration order: the camera first, so a missing
    // painting stops the program before any sprite or band is rendered.
    GallopPlate plate_;
    MoonShimmer moon_;
    Fog fog_;
    HoofDust dust_;
    EmberLeaves leaves_;
    LanternGlow glow_;
    Sparks sparks_;
};

}  // namespace ravelmoor
