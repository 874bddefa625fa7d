#pragma once

// Blits: compositing one surface onto another at a whole-pixel position,
// clipped to both. The arithmetic and its rounding are those of pixel_ops.h.
//
//   blit           source over destination with alpha = effective alpha of
//                  each source pixel (its own alpha, or 255 for an opaque
//                  source, times the view's surface-wide alpha). Onto an alpha
//                  destination, an empty destination pixel takes the source
//                  pixel and other pixels take the alpha union.
//   blit_multiply  every destination channel, alpha included, times the
//                  matching source channel / 255 (an opaque source's alpha
//                  counts as 255, and an opaque destination stays opaque).
//
// Real positions are truncated toward zero (to_pixel), then clipped.
// Onto opaque destinations blends run through the vector kernels of
// blend_kernels.h; onto alpha destinations (used while layers are built)
// through the scalar formula.

#include "gfx/pixel_ops.h"
#include "gfx/surface.h"

namespace gfx {

void blit(const SurfaceView& source, const SurfaceView& destination, int x, int y);
void blit_multiply(const SurfaceView& source, const SurfaceView& destination, int x, int y);

inline void blit(const SurfaceView& source, const SurfaceView& destination, double x, double y) {
    blit(source, destination, to_pixel(x), to_pixel(y));
}

// One solid colour at surface-wide alpha `alpha` over a whole opaque
// destination: the same pixels as blitting an opaque surface filled with
// `color` at that alpha, without a surface to hold the colour.
void blend_color(const SurfaceView& destination, Rgb color, std::uint8_t alpha);

// A sprite centred at (x, y): top-left at (int(x) - width // 2, int(y) - height // 2),
// as centred_start() places it.
void blit_centred(const SurfaceView& source, const SurfaceView& destination, double x, double y);

// The same operations drawn only where they meet `clip`, a rectangle of the
// destination. Every pixel inside it gets exactly what the unclipped call
// gives it and every pixel outside is left alone, so a frame composed band by
// band equals one drawn whole. Positions are made whole pixels before the
// clip is applied: the clip never moves where a source pixel lands.
void blit(const SurfaceView& source, const SurfaceView& destination, int x, int y,
          const Rect& clip);
void blit_centred(const SurfaceView& source, const SurfaceView& destination, double x, double y,
                  const Rect& clip);
void blend_color(const SurfaceView& destination, Rgb color, std::uint8_t alpha, const Rect& clip);

}  // namespace gfx
