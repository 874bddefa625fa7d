#pragma once

// The radial glow sprite the effect layers share: one colour, its alpha rising
// in concentric rings from a faint hard rim (alpha 2) to about `peak_alpha`
// at the centre. Built once per sprite at start-up, never per frame.
//
//   gfx::Surface halo = soft_disc(166, {208, 220, 240}, 120);  // 332 × 332

#include "gfx/color.h"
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

}  // namespace ravelmoor
