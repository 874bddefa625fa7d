#pragma once

// Row kernels behind blit(): `count` source pixels composited onto `count`
// opaque destination pixels, with exactly the arithmetic of pixel_ops.h
// (blend_over_opaque). Each exists as a scalar reference, an SSE2 version
// (every x86-64 has it) and an AVX2 version (call only when cpu_has_avx2());
// the three give bit-identical results. Results are opaque (alpha byte 255).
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

void blend_constant_row_scalar(const std::uint32_t* source, std::uint32_t* destination, int count,
                               std::uint8_t alpha);
void blend_constant_row_sse2(const std::uint32_t* source, std::uint32_t* destination, int count,
                             std::uint8_t alpha);
void blend_constant_row_avx2(const std::uint32_t* source, std::uint32_t* destination, int count,
                             std::uint8_t alpha);

using BlendColorRow = void (*)(std::uint32_t* destination, int count, Rgb color,
                               std::uint8_t alpha);

void blend_color_row_scalar(std::uint32_t* destination, int count, Rgb color, std::uint8_t alpha);
void blend_color_row_sse2(std::uint32_t* destination, int count, Rgb color, std::uint8_t alpha);
void blend_color_row_avx2(std::uint32_t* destination, int count, Rgb color, std::uint8_t alpha);

using BlendMaskRow = void (*)(const std::uint8_t* alphas, Rgb color, std::uint32_t* destination,
                              int count, std::uint8_t surface_alpha);

void blend_mask_row_scalar(const std::uint8_t* alphas, Rgb color, std::uint32_t* destination,
                           int count, std::uint8_t surface_alpha);
void blend_mask_row_sse2(const std::uint8_t* alphas, Rgb color, std::uint32_t* destination,
                         int count, std::uint8_t surface_alpha);
void blend_mask_row_avx2(const std::uint8_t* alphas, Rgb color, std::uint32_t* destination,
                         int count, std::uint8_t surface_alpha);

// The fastest variant this processor runs.
BlendAlphaRow best_blend_alpha_row();
BlendConstantRow best_blend_constant_row();
BlendColorRow best_blend_color_row();
BlendMaskRow best_blend_mask_row();

}  // namespace gfx::kernels
