#include "layers/soft_disc.h"

#include <algorithm>
#include <cmath>

namespace ravelmoor {

namespace {

constexpr double FALLOFF_EXPONENT = 1.6;
constexpr int RIM_ALPHA = 2;  // added to every ring, so the rim never vanishes

}  // namespace

SoftDiscRings::SoftDiscRings(double radius, double peak_alpha)
    : big_r_(std::max(SOFT_DISC_MIN_RADIUS, static_cast<int>(radius))) {
    for (int i = 1; i <= SOFT_DISC_STEPS; ++i) {
        const double fraction = static_cast<double>(i) / SOFT_DISC_STEPS;
        // R·i is formed before the real division so the radii are those of
        // R·i/SOFT_DISC_STEPS exactly.
        radii_[i - 1] =
            std::max(1, static_cast<int>(static_cast<double>(big_r_ * i) / SOFT_DISC_STEPS));
        const int ring_alpha =
            static_cast<int>(peak_alpha * std::pow(1.0 - fraction, FALLOFF_EXPONENT)) + RIM_ALPHA;
        alphas_[i - 1] = static_cast<std::uint8_t>(std::clamp(ring_alpha, 0, 255));
    }
}

gfx::Surface soft_disc(double radius, gfx::Rgb color, double peak_alpha) {
    const SoftDiscRings rings(radius, peak_alpha);
    gfx::Surface disc = gfx::Surface::create(rings.side(), rings.side(), gfx::PixelFormat::Alpha);
    const gfx::SurfaceView view = disc.view();
    for (int y = 0; y < rings.side(); ++y) {
        rings.row(y, [&](int first, int end, std::uint8_t alpha) {
            view.fill_rect({first, y, end - first, 1}, gfx::with_alpha(color, alpha));
        });
    }
    return disc;
}

}  // namespace ravelmoor
