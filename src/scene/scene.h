#pragma once

// The whole frame: the plate camera and the effect layers, built once for the
// screen size and drawn in a fixed order each frame. The draw order lives
// here and nowhere else; the layers know nothing of one another, and the
// scene hands each the signals it needs (veil strength, flicker, the camera).

#include "gfx/surface.h"
#include "scene/gallop_plate.h"

namespace ravelmoor {

class Scene {
  public:
    Scene(int w, int h);

    // Draws one frame for frame time t; the frame interval is read from _DT.
    void step(const gfx::SurfaceView& screen, double t);

    const GallopPlate& plate() const { return plate_; }

  private:
    int w_;
    int h_;
    GallopPlate plate_;
};

}  // namespace ravelmoor
