// The NEON scaler passes. Both treat a pixel's four channels alike, so they
// work on bytes as they lie: each product of a weight and a channel widened
// to a 16-bit lane, the sum of all taps at most 255 * 255.

#include <arm_neon.h>

#include "gfx/blend_kernels.h"
#include "gfx/scale_kernels.h"
#include "gfx/simd_neon.h"

namespace gfx::kernels {

namespace {

inline constexpr int ROW_PIXELS = 4;  // pixels per 128-bit load of the vertical pass

inline const std::uint8_t* bytes(const std::uint32_t* pixels) {
    return reinterpret_cast<const std::uint8_t*>(pixels);
}

// The weights of taps a and b as one register: a in the four lanes of the
// first pixel, b in those of the second.
inline uint8x8_t pair_weights(const std::uint8_t* weights) {
    constexpr std::uint64_t EVERY_BYTE = 0x01010101u;
    return vcreate_u8(weights[0] * EVERY_BYTE | (weights[1] * EVERY_BYTE) << 32);
}

// One output pixel's four channel sums. Its taps lie side by side in the
// source, so each pair of them is one 8-byte load, weighted by pair_weights;
// the two halves of the sums are the pair's two taps, added at the end.
template <int FIXED_PAIRS>
inline uint16x4_t column_sums(const std::uint32_t* from, const std::uint8_t* weights, int pairs) {
    if constexpr (FIXED_PAIRS != 0) pairs = FIXED_PAIRS;
    uint16x8_t sums = vdupq_n_u16(0);
    for (int p = 0; p < pairs; ++p) {
        sums = vmlal_u8(sums, vld1_u8(bytes(from + 2 * p)), pair_weights(weights + 2 * p));
    }
    return vadd_u16(vget_low_u16(sums), vget_high_u16(sums));
}

// Two output pixels at a time; returns how many pixels it wrote.
template <int FIXED_PAIRS>
int scale_column_pairs(const std::uint32_t* source, const ColumnTaps& taps,
                       std::uint32_t* destination, int count) {
    const int pairs = taps.taps / 2;
    const auto sums = [&](int i) {
        return column_sums<FIXED_PAIRS>(source + taps.first[i],
                                        taps.weights + static_cast<std::ptrdiff_t>(i) * taps.taps,
                                        pairs);
    };
    int i = 0;
    for (; i + 2 <= count; i += 2) {
        vst1_u8(reinterpret_cast<std::uint8_t*>(destination + i),
                div255_narrow(vcombine_u16(sums(i), sums(i + 1))));
    }
    return i;
}

}  // namespace

void scale_rows_neon(const std::uint32_t* const* rows, const std::uint8_t* weights, int taps,
                     std::uint32_t* destination, int count) {
    int x = 0;
    for (; x + ROW_PIXELS <= count; x += ROW_PIXELS) {
        uint16x8_t low = vdupq_n_u16(0);
        uint16x8_t high = vdupq_n_u16(0);
        for (int k = 0; k < taps; ++k) {
            const uint8x16_t pixels = vld1q_u8(bytes(rows[k] + x));
            const uint8x8_t weight = vdup_n_u8(weights[k]);
            low = vmlal_u8(low, vget_low_u8(pixels), weight);
            high = vmlal_u8(high, vget_high_u8(pixels), weight);
        }
        vst1q_u8(reinterpret_cast<std::uint8_t*>(destination + x),
                 vcombine_u8(div255_narrow(low), div255_narrow(high)));
    }
    scale_rows_tail(rows, weights, taps, destination, x, count);
}

void scale_columns_neon(const std::uint32_t* source, const ColumnTaps& taps,
                        std::uint32_t* destination, int count) {
    int done = 0;
    // The camera's usual 2 and 4 taps with the pair count known at compile
    // time; an odd count (not one the scaler makes) goes to the reference.
    switch (taps.taps) {
        case 2:
            done = scale_column_pairs<1>(source, taps, destination, count);
            break;
        case 4:
            done = scale_column_pairs<2>(source, taps, destination, count);
            break;
        default:
            if (taps.taps % 2 == 0) done = scale_column_pairs<0>(source, taps, destination, count);
            break;
    }
    scale_columns_tail(source, taps, destination, done, count);
}

void scale_columns_veiled_neon(const std::uint32_t* source, const ColumnTaps& taps, Rgb color,
                               std::uint8_t alpha, std::uint32_t* destination, int count) {
    scale_columns_neon(source, taps, destination, count);
    blend_color_row_neon(destination, count, color, alpha);
}

}  // namespace gfx::kernels
