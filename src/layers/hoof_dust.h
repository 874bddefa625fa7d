#pragma once

// Dust kicked up where the hooves strike the road: soft grey motes born at
// the screen positions of the two hoof anchors drift left and up, swell
// toward 2.6 times their size and fade in and out. Emitted faster while the
// fog-burst veil is up (`surge`). Born where the camera puts the hooves, a
// mote then lives in screen space.

#include <array>
#include <vector>

#include "camera/gallop_plate.h"
#include "gfx/random.h"
#include "gfx/surface.h"
#include "layers/particles.h"

namespace ravelmoor {

inline constexpr std::size_t MAX_MOTES = 60;

// x, y: centre on screen; vx, vy always negative; life 1.2 to 2.4 s.
struct DustMote : Particle {
    int si;  // index into the sprites, 0 to 4
};

class HoofDust {
  public:
    HoofDust(int w, int h);

    // surge: this frame's veil strength, 0 to 1. advance, then draw over the
    // whole screen.
    void step(const gfx::SurfaceView& screen, double dt, const GallopPlate& plate, double surge);
    // Births, ageing and moving for one frame; the motes to draw are kept
    // until the next advance.
    void advance(double dt, const GallopPlate& plate, double surge);
    // Draws this frame's motes, in birth order, where they meet `band`.
    void draw(const gfx::SurfaceView& screen, const gfx::Rect& band) const;

    // The surface alpha of a mote at life fraction k: 0 at birth, 36 at mid-life.
    static int mote_alpha(double k);
    // The side a sprite of side `side` is drawn at, at life fraction k.
    static int grown_side(int side, double k);

    const std::vector<DustMote>& parts() const { return parts_.parts(); }
    double acc() const { return parts_.acc(); }
    const std::array<gfx::Surface, 5>& sprites() const { return sprites_; }

  private:
    // One mote as this frame draws it: its sprite at its size and alpha.
    struct Stamp {
        gfx::SurfaceView sprite;
        double x;  // centre on screen
        double y;
    };

    DustMote _born(const GallopPlate& plate);
    // The sprite at index si, smooth-scaled to side × side, made on first use.
    const gfx::Surface& _scaled(int si, int side);

    int w_;
    int h_;
    double u_;
    gfx::Random rng_;
    ParticleList<DustMote> parts_{MAX_MOTES};
    std::array<gfx::Surface, 5> sprites_;
    // Per sprite, its smooth-scaled copies indexed by side − the sprite's side.
    std::array<std::vector<gfx::Surface>, 5> scaled_;
    std::vector<Stamp> stamps_;
};

}  // namespace ravelmoor
