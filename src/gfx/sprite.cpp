#include "gfx/sprite.h"

#include "gfx/blit.h"
#include "gfx/pixel_ops.h"

namespace gfx {

Sprite::Sprite(Surface pixels)
    : mask_(AlphaMask::of_single_color(pixels.view())),
      width_(pixels.width()),
      height_(pixels.height()),
      alpha_(pixels.alpha()) {
    // The mask draws the same pixels from a quarter of the memory, so the
    // RGBA surface is kept only when there is no mask.
    if (!mask_) pixels_ = std::move(pixels);
}

Sprite::Sprite(AlphaMask mask, std::uint8_t alpha)
    : width_(mask.width()), height_(mask.height()), alpha_(alpha) {
    mask_.emplace(std::move(mask));
}

Surface Sprite::pixels() const {
    if (!mask_) return pixels_.copy();
    Surface rebuilt = Surface::create(width_, height_, PixelFormat::Alpha);
    const Rgb color = mask_->color();
    for (int y = 0; y < height_; ++y) {
        const std::uint8_t* alphas = mask_->row(y);
        std::uint32_t* row = rebuilt.row(y);
        for (int x = 0; x < width_; ++x) {
            if (alphas[x] != 0) row[x] = pack({color.r, color.g, color.b, alphas[x]});
        }
    }
    rebuilt.set_alpha(alpha_);
    return rebuilt;
}

void blit(const Sprite& sprite, std::uint8_t surface_alpha, const SurfaceView& destination, int x,
          int y, const Rect& clip) {
    if (sprite.mask_ && !destination.has_alpha()) {
        blit(*sprite.mask_, surface_alpha, destination, x, y, clip);
    } else if (sprite.mask_) {
        // Only tests draw onto surfaces with per-pixel alpha; the screen is opaque.
        const Surface pixels = sprite.pixels();
        blit(pixels.view().with_alpha(surface_alpha), destination, x, y, clip);
    } else {
        blit(sprite.pixels_.view().with_alpha(surface_alpha), destination, x, y, clip);
    }
}

void blit_centred(const Sprite& sprite, std::uint8_t surface_alpha, const SurfaceView& destination,
                  double x, double y, const Rect& clip) {
    blit(sprite, surface_alpha, destination, centred_start(x, sprite.width()),
         centred_start(y, sprite.height()), clip);
}

}  // namespace gfx
