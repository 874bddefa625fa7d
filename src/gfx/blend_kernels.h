#pragma once

// Row kernels behind blit(): `count` source pixels composited onto `count`
// opaque destination pixels, with exactly the arithmetic of pixel_ops.h
// (blend_over_opaque). Each exists as a scalar reference, which every build
// holds, and as SSE2, AVX2 and NEON versions in the builds for those
// processors (kernel_set.h says which a build holds and picks the one the
// processor runs); all give bit-identical results. Results are opaque (alpha
// byte 255).
//
//   blend_alpha_row     per-pixel alpha source; effective alpha is
//                       effective_alpha(pixel alpha, surface_alpha).
//   blend_constant_row  opaque source (its alpha byte is ignored) at one
//                       constant alpha for the whole row: an opaque surface
//                       blitted with surface-wide alpha.
//   blend_color_row     one solid colour at one alpha: the same pixels as
//                       blend_constant_row from a row filled with that colour,
//                       without reading one.
//   blend_mask_row      one solid colour under a row of alpha bytes: the same
//                       pixels as blend_alpha_row from the row of that colour
//                       with those alphas, without building that row.
//
// Source and destination may have any alignment but must not overlap.

#include <algorithm>
#include <cstdint>

#include "gfx/color.h"

namespace gfx::kernels {

using BlendAlphaRow = void (*)(const std::uint32_t* source, std::uint32_t* destination, int count,
                               std::uint8_t surface_alpha);
using BlendConstantRow = void (*)(const std::uint32_t* source, std::uint32_t* destination,
                                  int count, std::uint8_t alpha);

void blend_alpha_row_scalar(const std::uint32_t* source, std::uint32_t* destination, int count,
                            std::uint8_t surface_alpha);
void blend_alpha_row_sse2(const std::uint32_t* source, std::uint32_t* destination, int count,
                          std::uint8_t surface_alpha);
void blend_alpha_row_avx2(const std::uint32_t* source, std::uint32_t* destination, int count,
                          std::uint8_t surface_alpha);
void blend_alpha_row_neon(const std::uint32_t* source, std::uint32_t* destination, int count,
                          std::uint8_t surface_alpha);

void blend_constant_row_scalar(const std::uint32_t* source, std::uint32_t* destination, int count,
                               std::uint8_t alpha);
void blend_constant_row_sse2(const std::uint32_t* source, std::uint32_t* destination, int count,
                             std::uint8_t alpha);
void blend_constant_row_avx2(const std::uint32_t* source, std::uint32_t* destination, int count,
                             std::uint8_t alpha);
void blend_constant_row_neon(const std::uint32_t* source, std::uint32_t* destination, int count,
                             std::uint8_t alpha);

using BlendColorRow = void (*)(std::uint32_t* destination, int count, Rgb color,
                               std::uint8_t alpha);

void blend_color_row_scalar(std::uint32_t* destination, int count, Rgb color, std::uint8_t alpha);
void blend_color_row_sse2(std::uint32_t* destination, int count, Rgb color, std::uint8_t alpha);
void blend_color_row_avx2(std::uint32_t* destination, int count, Rgb color, std::uint8_t alpha);
void blend_color_row_neon(std::uint32_t* destination, int count, Rgb color, std::uint8_t alpha);

using BlendMaskRow = void (*)(const std::uint8_t* alphas, Rgb color, std::uint32_t* destination,
                              int count, std::uint8_t surface_alpha);

void blend_mask_row_scalar(const std::uint8_t* alphas, Rgb color, std::uint32_t* destination,
                           int count, std::uint8_t surface_alpha);
void blend_mask_row_sse2(const std::uint8_t* alphas, Rgb color, std::uint32_t* destination,
                         int count, std::uint8_t surface_alpha);
void blend_mask_row_avx2(const std::uint8_t* alphas, Rgb color, std::uint32_t* destination,
                         int count, std::uint8_t surface_alpha);
void blend_mask_row_neon(const std::uint8_t* alphas, Rgb color, std::uint32_t* destination,
                         int count, std::uint8_t surface_alpha);

// The mask kernel built from an alpha-row kernel: the mask's pixels rebuilt
// per chunk, small enough to stay in L1 while BLEND reads them back.
inline constexpr int MASK_CHUNK_PIXELS = 256;

template <BlendAlphaRow BLEND>
void blend_mask_row_in_chunks(const std::uint8_t* alphas, Rgb color, std::uint32_t* destination,
                              int count, std::uint8_t surface_alpha) {
    const std::uint32_t base = pack({color.r, color.g, color.b, 0});
    std::uint32_t pixels[MASK_CHUNK_PIXELS];
    for (int done = 0; done < count; done += MASK_CHUNK_PIXELS) {
        const int chunk = std::min(MASK_CHUNK_PIXELS, count - done);
        std::uint32_t any = 0;
        for (int i = 0; i < chunk; ++i) {
            any |= alphas[done + i];
            pixels[i] = base | std::uint32_t{alphas[done + i]} << 24;
        }
        // A transparent chunk leaves the destination as it is.
        if (any != 0) BLEND(pixels, destination + done, chunk, surface_alpha);
    }
}

}  // namespace gfx::kernels
