#pragma once

// Five horizontal bands of fog streaming sideways across the screen, each at
// its own height and speed. A band is a screen-wide strip pre-rendered from
// soft glow discs, its top edge feathered out and its right edge running on
// seamlessly into its left; each frame it only scrolls and is drawn twice,
// side by side. The fog lives in screen space and ignores the camera.

#include <cstdint>
#include <vector>

#include "gfx/color.h"
#include "gfx/sprite.h"
#include "gfx/surface.h"

namespace ravelmoor {

inline constexpr gfx::Rgb FOG_TINT{182, 192, 208};

// Renders one band, w × band_h, from `density` blobs laid out by a generator
// seeded with `seed`; blob radii lie between rmin and rmax pixels. Its top
// edge is feathered: each row's alpha is scaled by
// int(255·min(1, yy / (0.8·band_h))) / 255, so the top row is transparent and
// the bottom fifth keeps its alpha. Every blob has the one tint, so the band
// is kept as its alpha alone.
gfx::Sprite build_fog(int w, int band_h, int density, std::uint32_t seed, double rmin, double rmax,
                      double alpha, gfx::Rgb tint);

// One scrolling band.
class FogBank {
  public:
    // `speed` in pixels per second; positive moves the fog leftward.
    FogBank(gfx::Sprite layer, int w, int top, double speed);

    // Advances the scroll offset by dt·speed·mult and draws the band.
    void step(const gfx::SurfaceView& screen, double dt, double mult = 1.0);
    void advance(double dt, double mult = 1.0);
    // Draws the band at its offset where it meets `band_rows`, a rectangle of the screen.
    void draw(const gfx::SurfaceView& screen, const gfx::Rect& band_rows) const;

    const gfx::Sprite& layer() const { return layer_; }
    int top() const { return top_; }
    double speed() const { return speed_; }
    // The scroll offset in pixels, in [0, w).
    double off() const { return off_; }

  private:
    gfx::Sprite layer_;
    int w_;
    int top_;
    double speed_;
    double off_ = 0.0;
};

// The five bands in two groups: `back` (moon mist, shear) and `front` (mid,
// road, front), each drawn in list order.
class Fog {
  public:
    Fog(int w, int h);

    // Each group: advance, then draw over the whole screen.
    void step_back(const gfx::SurfaceView& screen, double dt, double mult = 1.0);
    void step_front(const gfx::SurfaceView& screen, double dt, double mult = 1.0);
    void advance_back(double dt, double mult = 1.0);
    void advance_front(double dt, double mult = 1.0);
    // Draws the group's bands, in list order, where they meet `band`.
    void draw_back(const gfx::SurfaceView& screen, const gfx::Rect& band) const;
    void draw_front(const gfx::SurfaceView& screen, const gfx::Rect& band) const;

    const std::vector<FogBank>& back() const { return back_; }
    const std::vector<FogBank>& front() const { return front_; }

  private:
    std::vector<FogBank> back_;
    std::vector<FogBank> front_;
};

}  // namespace ravelmoor
