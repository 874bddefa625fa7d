/*
 * Keeps a one-colour sprite as a byte of alpha per pixel, builds such coverage up, and blends it
 * onto opaque surfaces. A mask is either extracted from a surface or started empty and then
 * changed by unite, unite_run and fade_row, which touch the alphas and leave the colour alone.
 * blit clips the mask and hands each visible row to a blending kernel.
 */
#include "gfx/alpha_mask.h"

#include <algorithm>
#include <cassert>

#include "gfx/blend_kernels.h"
#include "gfx/kernel_set.h"
#include "gfx/pixel_ops.h"

namespace gfx {

// make_unique zeroes the array, which is what lets empty return a mask with no coverage without
// clearing it.
AlphaMask::AlphaMask(int width, int height, Rgb color)
    : bytes_(std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(width) *
                                              static_cast<std::size_t>(height))),
      width_(width),
      height_(height),
      color_(color) {}

// The first pass only checks the colours, so a source with two of them is refused before a mask is
// allocated. A source with no visible pixel still gives a mask, with the default colour.
std::optional<AlphaMask> AlphaMask::of_single_color(const SurfaceView& source) {
    if (!source.has_alpha()) return std::nullopt;
    std::optional<Rgb> color;
    for (int y = 0; y < source.height(); ++y) {
        const std::uint32_t* pixels = source.row(y);
        for (int x = 0; x < source.width(); ++x) {
            const Rgba pixel = unpack(pixels[x]);
            if (pixel.a == 0) continue;
            const Rgb rgb{pixel.r, pixel.g, pixel.b};
            if (!color) color = rgb;
            if (*color != rgb) return std::nullopt;
        }
    }
    AlphaMask mask(source.width(), source.height(), color.value_or(Rgb{}));
    for (int y = 0; y < source.height(); ++y) {
        const std::uint32_t* pixels = source.row(y);
        std::uint8_t* bytes = mask.bytes_.get() + std::ptrdiff_t{y} * mask.width_;
        for (int x = 0; x < source.width(); ++x) bytes[x] = unpack(pixels[x]).a;
    }
    return mask;
}

AlphaMask AlphaMask::empty(int width, int height, Rgb color) {
    return AlphaMask(width, height, color);
}

void AlphaMask::unite(const AlphaMask& sprite, int x, int y) {
    const Rect covered = intersect({x, y, sprite.width_, sprite.height_}, {0, 0, width_, height_});
    for (int row = covered.y; row < covered.y + covered.height; ++row) {
        // Clipping on the left or top skips that much of the sprite: a sprite 4 wide at x = -1
        // starts from its column 1 and writes columns 0 to 2.
        const std::uint8_t* from = sprite.row(row - y) + (covered.x - x);
        std::uint8_t* to = bytes_.get() + std::ptrdiff_t{row} * width_ + covered.x;
        for (int i = 0; i < covered.width; ++i) to[i] = alpha_union(from[i], to[i]);
    }
}

// A run from -3 to 5 writes pixels 0 to 4; one that is empty or wholly outside the row writes
// nothing.
void AlphaMask::unite_run(int y, int first, int end, std::uint8_t alpha) {
    if (y < 0 || y >= height_) return;
    const int from = std::max(first, 0);
    const int to = std::min(end, width_);
    std::uint8_t* bytes = bytes_.get() + std::ptrdiff_t{y} * width_;
    for (int x = from; x < to; ++x) bytes[x] = alpha_union(alpha, bytes[x]);
}

// Unlike unite_run this does not clip: y must be a row of the mask, and the assert checks that
// only in builds that keep asserts.
void AlphaMask::fade_row(int y, std::uint8_t kept) {
    assert(y >= 0 && y < height_);
    std::uint8_t* bytes = bytes_.get() + std::ptrdiff_t{y} * width_;
    for (int x = 0; x < width_; ++x) bytes[x] = multiply_channel(kept, bytes[x]);
}

void blit(const AlphaMask& mask, std::uint8_t surface_alpha, const SurfaceView& destination, int x,
          int y, const Rect& clip) {
    assert(!destination.has_alpha());
    if (surface_alpha == 0) return;
    const Rect visible =
        intersect(intersect({x, y, mask.width(), mask.height()}, destination.bounds()), clip);
    if (visible.empty()) return;
    // Looked up once per blit, as the choice holds for all rows.
    const kernels::BlendMaskRow blend_row = kernels::best_kernel_set().blend_mask_row;
    for (int row = visible.y; row < visible.y + visible.height; ++row) {
        blend_row(mask.row(row - y) + (visible.x - x), mask.color(),
                  destination.row(row) + visible.x, visible.width, surface_alpha);
    }
}

void blit_centred(const AlphaMask& mask, std::uint8_t surface_alpha, const SurfaceView& destination,
                  double x, double y, const Rect& clip) {
    blit(mask, surface_alpha, destination, centred_start(x, mask.width()),
         centred_start(y, mask.height()), clip);
}

}  // namespace gfx
