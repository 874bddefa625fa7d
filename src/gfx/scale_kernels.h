#pragma once

// The two passes of the smooth scaler (scale.h states the arithmetic). Each
// exists as a scalar reference, which every build holds, and as SSE2, AVX2
// and NEON versions in the builds for those processors (kernel_set.h); all
// give bit-identical results.
//
// Weights are bytes, and the weights of one output pixel sum to exactly
// SCALE_WEIGHT_ONE (255). So each channel's sum of weight * value is at most
// 255 * 255, which div255 rounds back to 8 bits, and the AVX2 code can form
// two taps' products and their sum in one pmaddubsw.

#include <cstdint>

#include "gfx/color.h"

namespace gfx::kernels {

// The vertical pass for one output row: destination[x] =
// div255(sum over k < taps of weights[k] * rows[k][x]) per channel.
using ScaleRowsKernel = void (*)(const std::uint32_t* const* rows, const std::uint8_t* weights,
                                 int taps, std::uint32_t* destination, int count);

void scale_rows_scalar(const std::uint32_t* const* rows, const std::uint8_t* weights, int taps,
                       std::uint32_t* destination, int count);
void scale_rows_sse2(const std::uint32_t* const* rows, const std::uint8_t* weights, int taps,
                     std::uint32_t* destination, int count);
void scale_rows_avx2(const std::uint32_t* const* rows, const std::uint8_t* weights, int taps,
                     std::uint32_t* destination, int count);
void scale_rows_neon(const std::uint32_t* const* rows, const std::uint8_t* weights, int taps,
                     std::uint32_t* destination, int count);

// Output pixels in one 256-bit register of the AVX2 horizontal pass, source
// pixels in one loaded block, and the most blocks a quad may span.
inline constexpr int QUAD = 4;
inline constexpr int BLOCK_PIXELS = 8;
inline constexpr int MAX_BLOCKS = 3;

// The horizontal pass's tables. `taps` is even. Output pixel i is
//   div255(sum over k < taps of weights[i * taps + k] * source[first[i] + k])
// per channel; taps past an output pixel's real ones have weight 0, and the
// source must be readable up to the largest first[i] + taps - 1.
//
// When `blocks` is not 0 the same sums are also laid out per quad q of QUAD
// output pixels, for the AVX2 kernel. It loads `blocks` blocks of
// BLOCK_PIXELS source pixels from quad_first[q] and, for each pair of taps
// p, permutes them so that 32-bit lane d holds tap 2p + d % 2 of output
// pixel 4q + d / 2:
//   lanes[(q * taps / 2 + p) * 8 + d]   bits 0-2: the pixel within its block;
//                                       bit 31: block >= 1; bit 30: block 2
//   lane_weights[(q * taps / 2 + p) * 32 + 8 * j + 2 * c + m]
//                                       the weight of tap 2p + m of output
//                                       pixel 4q + j, once per channel c
// The source must then also be readable up to
// quad_first[q] + blocks * BLOCK_PIXELS - 1 for every whole quad.
//
// When `shuffles` is not null (then `blocks` is 0), output pixels 2m and
// 2m + 1 start at most MAX_PAIR_STEP source pixels apart, so for each pair of
// taps p the four source pixels from first[2m] + 2p hold both pixels' taps,
// and one byte shuffle within a 128-bit lane orders them:
//   shuffles[q]       (MAX_PAIR_STEP + 1) * (first[4q + 1] - first[4q])
//                     + first[4q + 3] - first[4q + 2]
//   lane_weights      as above
// The source must then also be readable up to first[i] + taps + 1 for every
// pixel i of a whole quad.
inline constexpr int MAX_PAIR_STEP = 2;

struct ColumnTaps {
    int taps = 0;
    const std::int32_t* first = nullptr;
    const std::uint8_t* weights = nullptr;
    int blocks = 0;
    const std::int32_t* quad_first = nullptr;
    const std::int32_t* lanes = nullptr;
    const std::uint8_t* lane_weights = nullptr;
    const std::uint8_t* shuffles = nullptr;
};

using ScaleColumnsKernel = void (*)(const std::uint32_t* source, const ColumnTaps& taps,
                                    std::uint32_t* destination, int count);

void scale_columns_scalar(const std::uint32_t* source, const ColumnTaps& taps,
                          std::uint32_t* destination, int count);
void scale_columns_sse2(const std::uint32_t* source, const ColumnTaps& taps,
                        std::uint32_t* destination, int count);
void scale_columns_avx2(const std::uint32_t* source, const ColumnTaps& taps,
                        std::uint32_t* destination, int count);
void scale_columns_neon(const std::uint32_t* source, const ColumnTaps& taps,
                        std::uint32_t* destination, int count);

// The horizontal pass followed by blend_color_row (blend_kernels.h) over its
// output: the same pixels as the two in turn. The AVX2 version lays the veil
// on the channels before they are packed, sparing a pass over the row; the
// others scale the row, then veil it.
using ScaleColumnsVeiledKernel = void (*)(const std::uint32_t* source, const ColumnTaps& taps,
                                          Rgb color, std::uint8_t alpha, std::uint32_t* destination,
                                          int count);

void scale_columns_veiled_scalar(const std::uint32_t* source, const ColumnTaps& taps, Rgb color,
                                 std::uint8_t alpha, std::uint32_t* destination, int count);
void scale_columns_veiled_sse2(const std::uint32_t* source, const ColumnTaps& taps, Rgb color,
                               std::uint8_t alpha, std::uint32_t* destination, int count);
void scale_columns_veiled_avx2(const std::uint32_t* source, const ColumnTaps& taps, Rgb color,
                               std::uint8_t alpha, std::uint32_t* destination, int count);
void scale_columns_veiled_neon(const std::uint32_t* source, const ColumnTaps& taps, Rgb color,
                               std::uint8_t alpha, std::uint32_t* destination, int count);

// The scalar reference from `start` on, for the vector kernels' leftovers.
void scale_rows_tail(const std::uint32_t* const* rows, const std::uint8_t* weights, int taps,
                     std::uint32_t* destination, int start, int count);
void scale_columns_tail(const std::uint32_t* source, const ColumnTaps& taps,
                        std::uint32_t* destination, int start, int count);

}  // namespace gfx::kernels
