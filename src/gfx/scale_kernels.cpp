// The scalar scaler passes: the references, which every build holds.

#include "gfx/scale_kernels.h"

#include "gfx/blend_kernels.h"
#include "gfx/pixel_ops.h"

namespace gfx::kernels {

namespace {

// Channel 0 is the low byte of the word. The product is at most 255 * 255 = 65025, so it fits
// easily in 32 bits.
inline std::uint32_t weighted_channel(std::uint32_t word, int channel, std::uint8_t weight) {
    return ((word >> (8 * channel)) & 0xFFu) * weight;
}

// Relies on each sum being at most 65025: div255 then yields at most 255, and the shifted bytes
// can be ORed together without spilling into the next channel. Values 10 and 20 weighted 128 and
// 127 sum to 3820, which rounds to 15.
inline std::uint32_t rounded_pixel(const std::uint32_t (&sums)[4]) {
    std::uint32_t word = 0;
    for (int channel = 0; channel < 4; ++channel) word |= div255(sums[channel]) << (8 * channel);
    return word;
}

}  // namespace

// `start` is an index, not an offset already applied: callers pass the same unshifted row and
// destination pointers as for the whole row. Nothing is written when `start` reaches `count`.
void scale_rows_tail(const std::uint32_t* const* rows, const std::uint8_t* weights, int taps,
                     std::uint32_t* destination, int start, int count) {
    for (int x = start; x < count; ++x) {
        std::uint32_t sums[4] = {0, 0, 0, 0};
        for (int k = 0; k < taps; ++k) {
            for (int channel = 0; channel < 4; ++channel) {
                sums[channel] += weighted_channel(rows[k][x], channel, weights[k]);
            }
        }
        destination[x] = rounded_pixel(sums);
    }
}

void scale_rows_scalar(const std::uint32_t* const* rows, const std::uint8_t* weights, int taps,
                       std::uint32_t* destination, int count) {
    scale_rows_tail(rows, weights, taps, destination, 0, count);
}

void scale_columns_tail(const std::uint32_t* source, const ColumnTaps& taps,
                        std::uint32_t* destination, int start, int count) {
    for (int i = start; i < count; ++i) {
        std::uint32_t sums[4] = {0, 0, 0, 0};
        const std::uint32_t* from = source + taps.first[i];
        // Widened before multiplying, so that a long row with many taps cannot overflow int.
        const std::uint8_t* weights = taps.weights + static_cast<std::ptrdiff_t>(i) * taps.taps;
        // Padding taps are read too, although their zero weight adds nothing, so the source must
        // be readable there.
        for (int k = 0; k < taps.taps; ++k) {
            for (int channel = 0; channel < 4; ++channel) {
                sums[channel] += weighted_channel(from[k], channel, weights[k]);
            }
        }
        destination[i] = rounded_pixel(sums);
    }
}

void scale_columns_scalar(const std::uint32_t* source, const ColumnTaps& taps,
                          std::uint32_t* destination, int count) {
    scale_columns_tail(source, taps, destination, 0, count);
}

void scale_columns_veiled_scalar(const std::uint32_t* source, const ColumnTaps& taps, Rgb color,
                                 std::uint8_t alpha, std::uint32_t* destination, int count) {
    // The veil blends over pixels already rounded to 8 bits; blending the unrounded sums instead
    // could change the result.
    scale_columns_scalar(source, taps, destination, count);
    blend_color_row_scalar(destination, count, color, alpha);
}

}  // namespace gfx::kernels
