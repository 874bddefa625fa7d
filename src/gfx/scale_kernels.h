#pragma once

// The two passes of the smooth scaler (scale.h states the arithmetic). Each
// exists as a scalar reference, an SSE2 version and an AVX2 version (call only
// when cpu_has_avx2()); the three give bit-identical results.
//
// Weights are non-negative, at most SCALE_WEIGHT_ONE, and the weights of one
// output pixel sum to SCALE_WEIGHT_ONE, so no sum leaves 8 bits after rounding.

#include <cstdint>

namespace gfx::kernels {

// The vertical pass for one output row: destination[x] =
// round(sum over k of weights[k] * rows[k][x]) per channel, for x < count.
// `taps` is even; a padding tap has weight 0 and any readable row.
using ScaleRowsKernel = void (*)(const std::uint32_t* const* rows, const std::int16_t* weights,
                                 int taps, std::uint32_t* destination, int count);

void scale_rows_scalar(const std::uint32_t* const* rows, const std::int16_t* weights, int taps,
                       std::uint32_t* destination, int count);
void scale_rows_sse2(const std::uint32_t* const* rows, const std::int16_t* weights, int taps,
                     std::uint32_t* destination, int count);
void scale_rows_avx2(const std::uint32_t* const* rows, const std::int16_t* weights, int taps,
                     std::uint32_t* destination, int count);

// The horizontal pass's tables. Output pixel i reads source pixels first[i] to
// first[i] + 4 * groups - 1 (the source must be readable that far) with
// weights[i * 4 * groups + k]; taps past the real ones have weight 0.
// `paired` holds the same weights as 16-bit (w, w') pairs for pmaddwd: for
// output pixels 2p and 2p + 1 and group g, 32 values at (p * groups + g) * 32:
//   [w0 w1] x 4 for pixel 2p, [w0 w1] x 4 for 2p + 1,
//   [w2 w3] x 4 for pixel 2p, [w2 w3] x 4 for 2p + 1.
struct ColumnTaps {
    int groups = 0;
    const std::int32_t* first = nullptr;
    const std::int16_t* weights = nullptr;
    const std::int16_t* paired = nullptr;
};

inline constexpr int COLUMN_GROUP_TAPS = 4;
inline constexpr int PAIRED_VALUES_PER_GROUP = 32;  // per pair of output pixels

using ScaleColumnsKernel = void (*)(const std::uint32_t* source, const ColumnTaps& taps,
                                    std::uint32_t* destination, int count);

void scale_columns_scalar(const std::uint32_t* source, const ColumnTaps& taps,
                          std::uint32_t* destination, int count);
void scale_columns_sse2(const std::uint32_t* source, const ColumnTaps& taps,
                        std::uint32_t* destination, int count);
void scale_columns_avx2(const std::uint32_t* source, const ColumnTaps& taps,
                        std::uint32_t* destination, int count);

// The scalar reference from `start` on, for the vector kernels' leftovers.
void scale_rows_tail(const std::uint32_t* const* rows, const std::int16_t* weights, int taps,
                     std::uint32_t* destination, int start, int count);
void scale_columns_tail(const std::uint32_t* source, const ColumnTaps& taps,
                        std::uint32_t* destination, int start, int count);

ScaleRowsKernel best_scale_rows();
ScaleColumnsKernel best_scale_columns();

}  // namespace gfx::kernels
