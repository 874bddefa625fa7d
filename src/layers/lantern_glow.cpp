#include "layers/lantern_glow.h"

#include <cmath>
#include <numbers>

#include "camera/plate_anchors.h"
#include "gfx/blit.h"
#include "layers/soft_disc.h"

namespace ravelmoor {

namespace {

constexpr double HALO_RADIUS = 0.115;  // of the screen width
constexpr gfx::Rgb HALO_COLOR{255, 120, 30};
constexpr double HALO_PEAK_ALPHA = 60.0;
constexpr double CORE_RADIUS = 0.052;  // of the screen width
constexpr gfx::Rgb CORE_COLOR{255, 140, 40};
constexpr double CORE_PEAK_ALPHA = 120.0;
constexpr double BREATHE_PERIOD = 6.1;  // seconds
constexpr double HALO_ALPHA = 52.0;     // surface alpha at full breath and flicker
constexpr double CORE_ALPHA = 150.0;    // surface alpha at a flicker of 1

}  // namespace

double lantern_flicker(double t) {
    // Angular frequencies in radians per second; all multiples of 0.1, so it repeats every 20π s.
    return 0.8 + 0.13 * std::sin(11 * t) * std::sin(4.7 * t + 1.3) + 0.07 * std::sin(23 * t);
}

double lantern_breathe(double t) {
    return 0.78 + 0.22 * std::sin(2 * std::numbers::pi * t / BREATHE_PERIOD + 0.5);
}

int LanternGlow::halo_alpha(double t) {
    return static_cast<int>(HALO_ALPHA * lantern_breathe(t) * (0.85 + 0.15 * lantern_flicker(t)));
}

int LanternGlow::core_alpha(double t) { return static_cast<int>(CORE_ALPHA * lantern_flicker(t)); }

LanternGlow::LanternGlow(int w, [[maybe_unused]] int h)
    : halo_(soft_disc(static_cast<int>(w * HALO_RADIUS), HALO_COLOR, HALO_PEAK_ALPHA)),
      core_(soft_disc(static_cast<int>(w * CORE_RADIUS), CORE_COLOR, CORE_PEAK_ALPHA)) {}

double LanternGlow::step(const gfx::SurfaceView& screen, double t, const GallopPlate& plate) {
    const double flicker = advance(t, plate);
    draw(screen, screen.bounds());
    return flicker;
}

double LanternGlow::advance(double t, const GallopPlate& plate) {
    at_ = plate.to_screen(LANTERN_P.x, LANTERN_P.y);
    halo_alpha_ = static_cast<std::uint8_t>(halo_alpha(t));
    core_alpha_ = static_cast<std::uint8_t>(core_alpha(t));
    return lantern_flicker(t);
}

void LanternGlow::draw(const gfx::SurfaceView& screen, const gfx::Rect& band) const {
    gfx::blit_centred(halo_, halo_alpha_, screen, at_.x, at_.y, band);
    gfx::blit_centred(core_, core_alpha_, screen, at_.x, at_.y, band);
}

}  // namespace ravelmoor
