#include "gfx/alpha_mask.h"

#include <algorithm>
#include <cassert>

#include "gfx/blend_kernels.h"
#include "gfx/pixel_ops.h"

namespace gfx {

namespace {

// Pixels rebuilt from the mask per chunk: small enough to stay in L1 while
// the blend kernel reads them back.
constexpr int CHUNK_PIXELS = 256;

}  // namespace

AlphaMask::AlphaMask(int width, int height, Rgb color)
    : bytes_(std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(width) *
                                              static_cast<std::size_t>(height))),
      width_(width),
      height_(height),
      color_(color) {}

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

void blit(const AlphaMask& mask, std::uint8_t surface_alpha, const SurfaceView& destination, int x,
          int y, const Rect& clip) {
    assert(!destination.has_alpha());
    if (surface_alpha == 0) return;
    const Rect visible =
        intersect(intersect({x, y, mask.width(), mask.height()}, destination.bounds()), clip);
    if (visible.empty()) return;
    const kernels::BlendAlphaRow blend_row = kernels::best_blend_alpha_row();
    const std::uint32_t color = pack({mask.color().r, mask.color().g, mask.color().b, 0});
    alignas(32) std::uint32_t pixels[CHUNK_PIXELS];
    for (int row = visible.y; row < visible.y + visible.height; ++row) {
        const std::uint8_t* alphas = mask.row(row - y) + (visible.x - x);
        std::uint32_t* to = destination.row(row) + visible.x;
        // The mask's pixels are rebuilt chunk by chunk and handed to the same
        // row kernel that blends the RGBA surface, so the arithmetic is shared.
        for (int done = 0; done < visible.width; done += CHUNK_PIXELS) {
            const int count = std::min(CHUNK_PIXELS, visible.width - done);
            std::uint32_t any = 0;
            for (int i = 0; i < count; ++i) {
                any |= alphas[done + i];
                pixels[i] = color | std::uint32_t{alphas[done + i]} << 24;
            }
            // A transparent chunk leaves the destination as it is.
            if (any != 0) blend_row(pixels, to + done, count, surface_alpha);
        }
    }
}

void blit_centred(const AlphaMask& mask, std::uint8_t surface_alpha, const SurfaceView& destination,
                  double x, double y, const Rect& clip) {
    blit(mask, surface_alpha, destination, to_pixel(x) - floor_div(mask.width(), 2),
         to_pixel(y) - floor_div(mask.height(), 2), clip);
}

}  // namespace gfx
