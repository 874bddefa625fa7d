#pragma once

// The two passes of the smooth scaler (scale.h states the arithmetic). Each
// exists as a scalar reference, an SSE2 version and an AVX2 version (call only
// when cpu_has_avx2()); the three give bit-identical results.
//
// Weights are 16-bit, at most SCALE_WEIGHT_ONE (256), and the weights of one
// output pixel sum to exactly SCALE_WEIGHT_ONE. So weight * value <= 65280 and
// every channel's sum plus the rounding half fits in 16 bits, which is what
// lets the vector code stay in 16-bit lanes with no widening shuffles.

#include <cstdint>

namespace gfx::kernels {

// The vertical pass for one output row: destination[x] =
// (sum over k < taps of weights[k] * rows[k][x] + 128) >> 8 per channel.
using ScaleRowsKernel = void (*)(const std::uint32_t* const* rows, const std::uint16_t* weights,
                                 int taps, std::uint32_t* destination, int count);

void scale_rows_scalar(const std::uint32_t* const* rows, const std::uint16_t* weights, int taps,
                       std::uint32_t* destination, int count);
void scale_rows_sse2(const std::uint32_t* const* rows, const std::uint16_t* weights, int taps,
                     std::uint32_t* destination, int count);
void scale_rows_avx2(const std::uint32_t* const* rows, const std::uint16_t* weights, int taps,
                     std::uint32_t* destination, int count);

// Output pixels handled by one step of the AVX2 horizontal pass.
inline constexpr int COLUMN_GROUP = 8;
// Source pixels in one 256-bit block, and the most blocks a group may span.
inline constexpr int BLOCK_PIXELS = 8;
inline constexpr int MAX_BLOCKS = 3;

// The horizontal pass's tables. Output pixel i is
//   (sum over k < taps of weights[i * taps + k] * source[first[i] + k] + 128) >> 8
// per channel; taps past an output pixel's real ones have weight 0, and the
// source must be readable up to the largest first[i] + taps - 1.
//
// When `blocks` is not 0, the same sums are also laid out per group of
// COLUMN_GROUP output pixels g, for the AVX2 kernel, which loads `blocks`
// blocks of BLOCK_PIXELS source pixels from group_first[g] and picks each
// tap out of them with a lane permute:
//   lanes[(g * taps + k) * 8 + j]    bits 0-2: pixel within its block;
//                                    bit 31: block >= 1; bit 30: block == 2
//   lane_weights[(g * taps + k) * 8 + j]  the weight twice, in both 16-bit halves
// for output pixel g * 8 + j and tap k. The source must then also be readable
// up to group_first[g] + blocks * BLOCK_PIXELS - 1 for every whole group.
struct ColumnTaps {
    int taps = 0;
    const std::int32_t* first = nullptr;
    const std::uint16_t* weights = nullptr;
    int blocks = 0;
    const std::int32_t* group_first = nullptr;
    const std::int32_t* lanes = nullptr;
    const std::uint32_t* lane_weights = nullptr;
};

using ScaleColumnsKernel = void (*)(const std::uint32_t* source, const ColumnTaps& taps,
                                    std::uint32_t* destination, int count);

void scale_columns_scalar(const std::uint32_t* source, const ColumnTaps& taps,
                          std::uint32_t* destination, int count);
void scale_columns_sse2(const std::uint32_t* source, const ColumnTaps& taps,
                        std::uint32_t* destination, int count);
void scale_columns_avx2(const std::uint32_t* source, const ColumnTaps& taps,
                        std::uint32_t* destination, int count);

// The scalar reference from `start` on, for the vector kernels' leftovers.
void scale_rows_tail(const std::uint32_t* const* rows, const std::uint16_t* weights, int taps,
                     std::uint32_t* destination, int start, int count);
void scale_columns_tail(const std::uint32_t* source, const ColumnTaps& taps,
                        std::uint32_t* destination, int start, int count);

ScaleRowsKernel best_scale_rows();
ScaleColumnsKernel best_scale_columns();

}  // namespace gfx::kernels
