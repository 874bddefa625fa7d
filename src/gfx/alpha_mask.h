#pragma once

// A sprite of one colour stored as its alpha alone: one byte per pixel and
// the colour once. Blitting it onto an opaque surface writes exactly what
// blitting the RGBA surface it was made from writes, but reads a quarter of
// the memory. A pixel of alpha 0 leaves the destination as it is whatever
// its colour, so only the pixels with some alpha need to share the colour.
//
//   if (auto mask = gfx::AlphaMask::of_single_color(band.view())) {
//       gfx::blit(*mask, 255, screen, x, y, clip);
//   }

#include <cstdint>
#include <memory>
#include <optional>

#include "gfx/color.h"
#include "gfx/surface.h"

namespace gfx {

class AlphaMask {
  public:
    // The mask of an alpha `source` whose pixels with non-zero alpha all have
    // one colour; nothing for any other source. The surface-wide alpha is
    // given when the mask is blitted.
    static std::optional<AlphaMask> of_single_color(const SurfaceView& source);

    // A mask of colour `color` with every alpha 0, for coverage to be built
    // up in by unite and fade_row.
    static AlphaMask empty(int width, int height, Rgb color);
    // Lays the alphas of `sprite` over this mask with the sprite's top-left
    // corner at (x, y), clipped: each alpha becomes the alpha union of the
    // two, the alpha blitting the sprite over this mask's surface would give.
    void unite(const AlphaMask& sprite, int x, int y);
    // The same for a run of one alpha: pixels [first, end) of row y, clipped.
    void unite_run(int y, int first, int end, std::uint8_t alpha);
    // Multiplies the alphas of row y by kept / 255 (multiply channel).
    void fade_row(int y, std::uint8_t kept);
    int width() const { return width_; }
    int height() const { return height_; }
    Rgb color() const { return color_; }
    const std::uint8_t* row(int y) const { return bytes_.get() + std::ptrdiff_t{y} * width_; }

  private:
    AlphaMask(int width, int height, Rgb color);

    std::unique_ptr<std::uint8_t[]> bytes_;
    int width_ = 0;
    int height_ = 0;
    Rgb color_{};
};

// The mask at (x, y) with surface-wide alpha `surface_alpha` over an opaque
// destination, drawn only where it meets `clip`: the pixels blit() gives for
// the surface the mask was made from, at that surface-wide alpha.
void blit(const AlphaMask& mask, std::uint8_t surface_alpha, const SurfaceView& destination, int x,
          int y, const Rect& clip);
// The same centred at (x, y), as blit_centred() places a sprite.
void blit_centred(const AlphaMask& mask, std::uint8_t surface_alpha, const SurfaceView& destination,
                  double x, double y, const Rect& clip);

}  // namespace gfx
