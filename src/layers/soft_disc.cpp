#include "layers/soft_disc.h"

#include <algorithm>
#include <array>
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
    std::array<int, SOFT_DISC_STEPS> ring_radii{};
    std::array<gfx::Rgba, SOFT_DISC_STEPS> ring_colors{};
    for (int i = 1; i <= SOFT_DISC_STEPS; ++i) {
        const double fraction = static_cast<double>(i) / SOFT_DISC_STEPS;
        // R·i is formed before the real division so the radii are those of
        // R·i/SOFT_DISC_STEPS exactly.
        ring_radii[i - 1] =
            std::max(1, static_cast<int>(static_cast<double>(big_r * i) / SOFT_DISC_STEPS));
        const int ring_alpha =
            static_cast<int>(peak_alpha * std::pow(1.0 - fraction, FALLOFF_EXPONENT)) + RIM_ALPHA;
        ring_colors[i - 1] =
            gfx::with_alpha(color, static_cast<std::uint8_t>(std::clamp(ring_alpha, 0, 255)));
    }
    // The rings are concentric and nested, so each row's pixels are written
    // once, innermost ring first, each ring only where the smaller ones left
    // the row untouched: every pixel gets the alpha of the smallest circle
    // covering it, as if the circles were drawn largest first, each over the
    // last, at a fraction of the writes a large disc would cost that way.
    const gfx::SurfaceView view = disc.view();
    for (int y = 0; y < 2 * big_r; ++y) {
        // The run [covered_first, covered_end) the smaller rings wrote.
        int covered_first = 0;
        int covered_end = 0;
        for (int i = 0; i < SOFT_DISC_STEPS; ++i) {
            const gfx::CircleRow span = gfx::circle_row(big_r, big_r, ring_radii[i], y);
            const int first = std::max(span.first, 0);
            const int end = std::min(span.end, 2 * big_r);
            if (first >= end) continue;
            if (covered_first >= covered_end) {
                view.fill_rect({first, y, end - first, 1}, ring_colors[i]);
            } else {
                view.fill_rect({first, y, covered_first - first, 1}, ring_colors[i]);
                view.fill_rect({covered_end, y, end - covered_end, 1}, ring_colors[i]);
            }
            covered_first = first;
            covered_end = end;
        }
    }
    return disc;
}

}  // namespace ravelmoor
