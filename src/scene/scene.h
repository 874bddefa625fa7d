#pragma once

// The whole frame: the plate camera and the effect layers, built once for the
// screen size and drawn in a fixed order each frame. The draw order lives
// here and nowhere else; the layers know nothing of one another, and the
// scene hands each the signals it needs (veil strength, flicker, the camera).
//
// A frame is composed in two steps. First every component advances once, in
// the draw order: its state, its random draws, its births and whatever it
// writes into its own overlays and sprites. Then the screen is drawn in
// horizontal bands of rows, top to bottom, each small enough to stay in the
// L2 cache: within a band the camera's view and then every layer, in order.
// A screen pixel thus goes to memory and back about once per frame instead of
// once per layer, and since every blit clipped to a band writes exactly what
// it writes there unclipped, the pixels are those of drawing the frame whole.
// A frame that fits in one band is drawn whole: every layer's own step, which
// advances it and draws it over the screen, in the draw order.

#include <filesystem>

#include "camera/gallop_plate.h"
#include "gfx/surface.h"
#include "layers/ember_leaves.h"
#include "layers/fog.h"
#include "layers/hoof_dust.h"
#include "layers/lantern_glow.h"
#include "layers/moon_shimmer.h"
#include "layers/sparks.h"
#include "scene/frame_interval.h"

namespace ravelmoor {

class Scene {
  public:
    // Uses the painting at `plate_path`.
    Scene(int w, int h, const std::filesystem::path& plate_path);
    // Uses a painting decoded before, shared with other scenes, or taken over
    // (see GallopPlate).
    Scene(int w, int h, PlatePainting& painting);
    Scene(int w, int h, PlatePainting&& painting);

    // Draws one frame for frame time t; the frame interval is read from DT.
    void step(const gfx::SurfaceView& screen, double t);
    // The same in bands of `band_rows` rows: one band when that is the
    // screen's height or more, bands of one row when it is less than 1.
    void step(const gfx::SurfaceView& screen, double t, int band_rows);

    // The rows per band step(screen, t) uses on a screen `w` pixels wide.
    static int band_rows(int w);

    const GallopPlate& plate() const { return plate_; }

  private:
    Scene(int w, int h, GallopPlate plate);

    // The frame as one band: each component's step in the draw order.
    void step_whole(const gfx::SurfaceView& screen, double t);
    void advance(double t);
    // Draws every component's part of `band`, a full-width rectangle of rows.
    void draw(const gfx::SurfaceView& screen, const gfx::Rect& band);

    // Members are built in declaration order: the camera first, so a painting
    // that cannot be used stops the program before any sprite or band is
    // rendered.
    GallopPlate plate_;
    MoonShimmer moon_;
    Fog fog_;
    HoofDust dust_;
    EmberLeaves leaves_;
    LanternGlow glow_;
    Sparks sparks_;
};

}  // namespace ravelmoor
