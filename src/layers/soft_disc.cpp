#include "layers/soft_disc.h"

#include <algorithm>
#include <cmath>

#include "gfx/draw.h"

namespace ravelmoor {

namespace {

constexpr double FALLOFF_EXPONENT = 1.6;
constexpr int RIM_ALPHA = 2;  // added to every ring, so the rim never vanishes

}  // namespace

gfx::Surface soft_disc(double radius, gfx::Rgb color, double peak_alpha) {
    const int big_r = std::max(SOFT_DISC_MIN_RADIUS, static_cast<int>(radius));
    gfx::Surface disc = gfx::Surface::create(2 * big_r, 2 * big_r, gfx::PixelFormat::Alpha);
    // Largest circle first: each smaller one overwrites the centre of the last,
    // so every pixel ends with the alpha of the smallest circle covering it.
    for (int i = SOFT_DISC_STEPS; i >= 1; --i) {
        const double fraction = static_cast<double>(i) / SOFT_DISC_STEPS;
        // R·i is formed before the real division so the radii are those of
        // R·i/SOFT_DISC_STEPS exactly.
        const int ring_radius =
            std::max(1, static_cast<int>(static_cast<double>(big_r * i) / SOFT_DISC_STEPS));
        const int ring_alpha =
            static_cast<int>(peak_alpha * std::pow(1.0 - fraction, FALLOFF_EXPONENT)) + RIM_ALPHA;
        const auto alpha = static_cast<std::uint8_t>(std::clamp(ring_alpha, 0, 255));
        gfx::write_circle(disc.view(), big_r, big_r, ring_radius, gfx::with_alpha(color, alpha));
    }
    return disc;
}

}  // namespace ravelmoor
