#pragma once

// Sparks thrown back from the lantern into the wind of the gallop: born in a
// small flattened disc around the lantern's screen position, they fly left
// and up, each a short streak along its velocity with a brighter head,
// fading as it ages. The emission rate follows the flame's flicker. Born
// where the camera puts the lantern, a spark then moves in screen space.

#include <vector>

#include "camera/gallop_plate.h"
#include "gfx/color.h"
#include "gfx/draw.h"
#include "gfx/random.h"
#include "gfx/surface.h"
#include "layers/overlay.h"
#include "layers/particles.h"

namespace ravelmoor {

inline constexpr std::size_t MAX_SPARKS = 130;

// x, y: the head on screen; vx, vy always negative; life 0.6 to 1.7 s.
struct Spark : Particle {
    double s;  // size in pixels
    gfx::Rgb c;
};

// The streak's alpha at life fraction k.
int spark_alpha(double k);
// The head's alpha for a streak alpha A: brighter by 40, held at 255.
int spark_head_alpha(int streak_alpha);
// The streak's width and the head's radius, in pixels.
int spark_width(double s);
// Where the velocity alone would have put the head 0.03 s earlier.
gfx::Point spark_tail(const Spark& spark);

class Sparks {
  public:
    Sparks(int w, int h);

    // flick: the flicker the lantern glow returned this frame. advance, then
    // draw over the whole screen.
    void step(const gfx::SurfaceView& screen, double dt, double t, const GallopPlate& plate,
              double flick);
    // Births, ageing and moving for one frame; writes the sparks into the overlay.
    void advance(double dt, double t, const GallopPlate& plate, double flick);
    // Blends the overlay's part inside `band` onto the screen. A frame's
    // bands may come in any order; a band drawn twice adds nothing more.
    void draw(const gfx::SurfaceView& screen, const gfx::Rect& band);

    const std::vector<Spark>& parts() const { return parts_.parts(); }
    double acc() const { return parts_.acc(); }

  private:
    Spark _born(ScreenPoint origin);

    int w_;
    int h_;
    double u_;
    gfx::Random rng_;
    ParticleList<Spark> parts_{MAX_SPARKS};
    Overlay overlay_;
};

}  // namespace ravelmoor
