#pragma once

// A pre-rendered sprite with per-pixel alpha, kept the way it draws
// cheapest: as an AlphaMask (a byte a pixel and the colour once) when every
// pixel with some alpha has one colour, else as its RGBA pixels. Either way
// blit() writes the pixels blitting the RGBA surface would.
//
//   const gfx::Sprite halo(soft_disc(r, color, peak));
//   gfx::blit_centred(halo, alpha, screen, x, y, band);

#include <cstdint>
#include <optional>

#include "gfx/alpha_mask.h"
#include "gfx/surface.h"

namespace gfx {

class Sprite {
  public:
    // Takes a surface with per-pixel alpha and keeps its mask instead when it
    // is of one colour; its surface-wide alpha is kept either way.
    explicit Sprite(Surface pixels);
    // Keeps `mask`, at surface-wide alpha `alpha`.
    explicit Sprite(AlphaMask mask, std::uint8_t alpha = 255);

    int width() const { return width_; }
    int height() const { return height_; }
    std::uint8_t alpha() const { return alpha_; }
    bool is_mask() const { return mask_.has_value(); }

    // The RGBA pixels, rebuilt from the mask when that is what is kept
    // (transparent pixels become (0, 0, 0, 0)), with the surface-wide alpha.
    Surface pixels() const;

    friend void blit(const Sprite& sprite, std::uint8_t surface_alpha,
                     const SurfaceView& destination, int x, int y, const Rect& clip);

  private:
    std::optional<AlphaMask> mask_;
    Surface pixels_;  // empty when the mask is kept
    int width_;
    int height_;
    std::uint8_t alpha_;
};

// The sprite at (x, y) with surface-wide alpha `surface_alpha` (which
// replaces alpha()), drawn only where it meets `clip`.
void blit(const Sprite& sprite, std::uint8_t surface_alpha, const SurfaceView& destination, int x,
          int y, const Rect& clip);
// The same centred at (x, y), as blit_centred() places a surface.
void blit_centred(const Sprite& sprite, std::uint8_t surface_alpha, const SurfaceView& destination,
                  double x, double y, const Rect& clip);

}  // namespace gfx
