#pragma once

// The radial glow sprite the effect layers share: one colour, its alpha rising
// in concentric rings from a faint hard rim (alpha 2) to about `peak_alpha`
// at the centre. Built once per sprite at start-up, never per frame.
//
//   gfx::Surface halo = soft_disc(166, {208, 220, 240}, 120);  // 332 × 332

#include <algorithm>
#include <array>
#include <cstdint>

#include "gfx/color.h"
#include "gfx/draw.h"
#include "gfx/surface.h"

namespace ravelmoor {

// Rings from rim to centre; where small discs give several rings one radius,
// the innermost (strongest) of them wins.
inline constexpr int SOFT_DISC_STEPS = 28;
// The side is 2·R with R = max(SOFT_DISC_MIN_RADIUS, int(radius)) pixels.
inline constexpr int SOFT_DISC_MIN_RADIUS = 2;

// A square surface with per-pixel alpha, even side 2·R, centre point (R, R).
// Pixels outside the largest circle stay (0, 0, 0, 0).
gfx::Surface soft_disc(double radius, gfx::Rgb color, double peak_alpha);

// The same disc as runs of one alpha, for drawing it where no sprite is
// wanted (the fog lays hundreds of large ones into its bands).
//
//   const SoftDiscRings rings(166, 120);
//   rings.row(y, [&](int first, int end, std::uint8_t alpha) { ... });
class SoftDiscRings {
  public:
    SoftDiscRings(double radius, double peak_alpha);

    // The side 2·R of the disc's square.
    int side() const { return 2 * big_r_; }
    // Calls run(first, end, alpha) for the runs of row y (0 <= y < side()):
    // pixels [first, end) of that row have that alpha, the rings' pixels are
    // each in exactly one run, and the others have alpha 0. Rows y and
    // side() - 1 - y have the same runs: the disc is centred on a pixel corner.
    template <typename Run>
    void row(int y, Run&& run) const {
        // The rings are concentric and nested: each pixel takes the alpha of
        // the smallest circle covering it, so each ring adds only the parts of
        // the row the smaller ones left, [covered_first, covered_end) being theirs.
        int covered_first = 0;
        int covered_end = 0;
        for (int i = 0; i < SOFT_DISC_STEPS; ++i) {
            const gfx::CircleRow span = gfx::circle_row(big_r_, big_r_, radii_[i], y);
            const int first = std::max(span.first, 0);
            const int end = std::min(span.end, side());
            if (first >= end) continue;
            if (covered_first >= covered_end) {
                run(first, end, alphas_[i]);
            } else {
                if (first < covered_first) run(first, covered_first, alphas_[i]);
                if (covered_end < end) run(covered_end, end, alphas_[i]);
            }
            covered_first = first;
            covered_end = end;
        }
    }

  private:
    int big_r_ = 0;
    std::array<int, SOFT_DISC_STEPS> radii_{};
    std::array<std::uint8_t, SOFT_DISC_STEPS> alphas_{};
};

}  // namespace ravelmoor
