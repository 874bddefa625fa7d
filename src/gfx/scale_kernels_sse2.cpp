// The SSE2 scaler passes, which every x86-64 processor runs.

#include <emmintrin.h>

#include "gfx/blend_kernels.h"
#include "gfx/scale_kernels.h"
#include "gfx/simd_x86.h"

namespace gfx::kernels {

namespace {

// Four pixels' channels split into the even bytes (blue, red) and the odd
// bytes (green, alpha), each then one 16-bit lane, so weight * value needs no
// shuffle to widen it.
struct Sums16 {
    // Lanes are unsigned 16-bit sums that start at zero. They cannot wrap as long as one pixel's
    // weights sum to at most 255, since 255 * 255 = 65025.
    __m128i even = _mm_setzero_si128();
    __m128i odd = _mm_setzero_si128();

    void add(__m128i pixels, __m128i weights) {
        const __m128i low_bytes = _mm_set1_epi16(0x00FF);
        even = _mm_add_epi16(even, _mm_mullo_epi16(_mm_and_si128(pixels, low_bytes), weights));
        // The shift both moves the odd bytes down and clears the even ones, so no mask is needed.
        odd = _mm_add_epi16(odd, _mm_mullo_epi16(_mm_srli_epi16(pixels, 8), weights));
    }
    // div255 of each sum, put back in place.
    __m128i pixels() const {
        // Each quotient is at most 255, so the shifted odd bytes never overlap the even ones.
        // Values 200 and 40 at weights 100 and 155 sum to 26200 and give 103.
        return _mm_or_si128(div255_epu16(even), _mm_slli_epi16(div255_epu16(odd), 8));
    }
};

}  // namespace

void scale_rows_sse2(const std::uint32_t* const* rows, const std::uint8_t* weights, int taps,
                     std::uint32_t* destination, int count) {
    int x = 0;
    for (; x + SSE2_PIXELS <= count; x += SSE2_PIXELS) {
        Sums16 sums;
        for (int k = 0; k < taps; ++k) {
            sums.add(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + x)),
                     _mm_set1_epi16(weights[k]));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + x), sums.pixels());
    }
    // Finishes the last count % 4 pixels, or the whole row when count is below 4.
    scale_rows_tail(rows, weights, taps, destination, x, count);
}

// Needs only `first`, `weights` and `taps`, with no pairing of taps, so odd tap counts work and
// the AVX2 passes can fall back on it when they have no layout.
void scale_columns_sse2(const std::uint32_t* source, const ColumnTaps& taps,
                        std::uint32_t* destination, int count) {
    auto word = [&](int i, int k) { return static_cast<int>(source[taps.first[i] + k]); };
    // Weights lie pixel after pixel: with 4 taps, tap 1 of pixel 3 is at index 13.
    auto weight = [&](int i, int k) {
        return static_cast<short>(taps.weights[static_cast<std::ptrdiff_t>(i) * taps.taps + k]);
    };
    int i = 0;
    for (; i + SSE2_PIXELS <= count; i += SSE2_PIXELS) {
        Sums16 sums;
        for (int k = 0; k < taps.taps; ++k) {
            // Each output pixel has its own source start, so tap k is collected from four places.
            // Each weight appears twice because a pixel fills two 16-bit lanes in both halves.
            sums.add(_mm_setr_epi32(word(i, k), word(i + 1, k), word(i + 2, k), word(i + 3, k)),
                     _mm_setr_epi16(weight(i, k), weight(i, k), weight(i + 1, k), weight(i + 1, k),
                                    weight(i + 2, k), weight(i + 2, k), weight(i + 3, k),
                                    weight(i + 3, k)));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + i), sums.pixels());
    }
    scale_columns_tail(source, taps, destination, i, count);
}

void scale_columns_veiled_sse2(const std::uint32_t* source, const ColumnTaps& taps, Rgb color,
                               std::uint8_t alpha, std::uint32_t* destination, int count) {
    // Scaling must come first, because the blend works in place on the finished pixels.
    scale_columns_sse2(source, taps, destination, count);
    blend_color_row_sse2(destination, count, color, alpha);
}

}  // namespace gfx::kernels
