#include "layers/moon_shimmer.h"

#include <cmath>
#include <numbers>

#include "gfx/blit.h"
#include "layers/soft_disc.h"

namespace ravelmoor {

namespace {

constexpr double HALO_RADIUS = 0.13;  // of the screen width
constexpr gfx::Rgb HALO_COLOR{208, 220, 240};
constexpr double HALO_PEAK_ALPHA = 120.0;
constexpr double BREATH_PERIOD = 24.0;  // seconds
constexpr double ALPHA_LOW = 6.0;       // surface-wide alpha at the bottom of the breath
constexpr double ALPHA_SWING = 12.0;    // added at the top of the breath

}  // namespace

MoonShimmer::MoonShimmer(int w, [[maybe_unused]] int h)
    : sprite_(soft_disc(static_cast<int>(w * HALO_RADIUS), HALO_COLOR, HALO_PEAK_ALPHA)) {}

int MoonShimmer::breath_alpha(double t) {
    // Starts the breath at its faintest: 0.5 − 0.5·cos(2πt/24).
    const double v =
        0.5 + 0.5 * std::sin(2 * std::numbers::pi * t / BREATH_PERIOD - std::numbers::pi / 2);
    return static_cast<int>(ALPHA_LOW + ALPHA_SWING * v);
}

void MoonShimmer::step(const gfx::SurfaceView& screen, double t, const GallopPlate& plate) {
    advance(t, plate);
    draw(screen, screen.bounds());
}

void MoonShimmer::advance(double t, const GallopPlate& plate) {
    at_ = plate.moon_screen();
    alpha_ = static_cast<std::uint8_t>(breath_alpha(t));
}

void MoonShimmer::draw(const gfx::SurfaceView& screen, const gfx::Rect& band) const {
    gfx::blit_centred(sprite_, alpha_, screen, at_.x, at_.y, band);
}

}  // namespace ravelmoor
