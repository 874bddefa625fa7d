#include "gfx/scale_kernels.h"

#include <emmintrin.h>

#include "gfx/cpu.h"
#include "gfx/scale.h"

namespace gfx::kernels {

namespace {

constexpr int SSE2_PIXELS = 4;
constexpr int ROUNDING = SCALE_WEIGHT_ONE / 2;

// Sums of weight * channel for four channels, rounded back to a pixel word.
inline std::uint32_t rounded_pixel(const std::uint32_t (&sums)[4]) {
    std::uint32_t word = 0;
    for (int channel = 0; channel < 4; ++channel) {
        word |= ((sums[channel] + ROUNDING) >> SCALE_WEIGHT_BITS) << (8 * channel);
    }
    return word;
}

inline void accumulate(std::uint32_t (&sums)[4], std::uint32_t word, std::int16_t weight) {
    for (int channel = 0; channel < 4; ++channel) {
        sums[channel] += ((word >> (8 * channel)) & 0xFFu) * static_cast<std::uint32_t>(weight);
    }
}

// Two taps' weights as the (low, high) 16-bit halves of each 32-bit lane.
inline int weight_pair(const std::int16_t* weights) {
    return static_cast<int>(
        static_cast<std::uint16_t>(weights[0]) |
        (static_cast<std::uint32_t>(static_cast<std::uint16_t>(weights[1])) << 16));
}

inline __m128i round_and_shift(__m128i sums) {
    return _mm_srai_epi32(_mm_add_epi32(sums, _mm_set1_epi32(ROUNDING)), SCALE_WEIGHT_BITS);
}

}  // namespace

void scale_rows_tail(const std::uint32_t* const* rows, const std::int16_t* weights, int taps,
                     std::uint32_t* destination, int start, int count) {
    for (int x = start; x < count; ++x) {
        std::uint32_t sums[4] = {0, 0, 0, 0};
        for (int k = 0; k < taps; ++k) accumulate(sums, rows[k][x], weights[k]);
        destination[x] = rounded_pixel(sums);
    }
}

void scale_rows_scalar(const std::uint32_t* const* rows, const std::int16_t* weights, int taps,
                       std::uint32_t* destination, int count) {
    scale_rows_tail(rows, weights, taps, destination, 0, count);
}

void scale_rows_sse2(const std::uint32_t* const* rows, const std::int16_t* weights, int taps,
                     std::uint32_t* destination, int count) {
    const __m128i zero = _mm_setzero_si128();
    int x = 0;
    for (; x + SSE2_PIXELS <= count; x += SSE2_PIXELS) {
        __m128i sums[4] = {zero, zero, zero, zero};
        for (int k = 0; k < taps; k += 2) {
            const __m128i pair = _mm_set1_epi32(weight_pair(weights + k));
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + x));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k + 1] + x));
            // Interleaving the two rows' bytes lines each channel up with its
            // partner, so one pmaddwd forms a * w0 + b * w1 per channel.
            const __m128i low = _mm_unpacklo_epi8(a, b);
            const __m128i high = _mm_unpackhi_epi8(a, b);
            sums[0] = _mm_add_epi32(sums[0], _mm_madd_epi16(_mm_unpacklo_epi8(low, zero), pair));
            sums[1] = _mm_add_epi32(sums[1], _mm_madd_epi16(_mm_unpackhi_epi8(low, zero), pair));
            sums[2] = _mm_add_epi32(sums[2], _mm_madd_epi16(_mm_unpacklo_epi8(high, zero), pair));
            sums[3] = _mm_add_epi32(sums[3], _mm_madd_epi16(_mm_unpackhi_epi8(high, zero), pair));
        }
        const __m128i first_half =
            _mm_packs_epi32(round_and_shift(sums[0]), round_and_shift(sums[1]));
        const __m128i second_half =
            _mm_packs_epi32(round_and_shift(sums[2]), round_and_shift(sums[3]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + x),
                         _mm_packus_epi16(first_half, second_half));
    }
    scale_rows_tail(rows, weights, taps, destination, x, count);
}

void scale_columns_tail(const std::uint32_t* source, const ColumnTaps& taps,
                        std::uint32_t* destination, int start, int count) {
    const int per_pixel = taps.groups * COLUMN_GROUP_TAPS;
    for (int i = start; i < count; ++i) {
        std::uint32_t sums[4] = {0, 0, 0, 0};
        const std::uint32_t* from = source + taps.first[i];
        const std::int16_t* weights = taps.weights + static_cast<std::ptrdiff_t>(i) * per_pixel;
        for (int k = 0; k < per_pixel; ++k) accumulate(sums, from[k], weights[k]);
        destination[i] = rounded_pixel(sums);
    }
}

void scale_columns_scalar(const std::uint32_t* source, const ColumnTaps& taps,
                          std::uint32_t* destination, int count) {
    scale_columns_tail(source, taps, destination, 0, count);
}

void scale_columns_sse2(const std::uint32_t* source, const ColumnTaps& taps,
                        std::uint32_t* destination, int count) {
    const __m128i zero = _mm_setzero_si128();
    for (int i = 0; i < count; ++i) {
        __m128i sums = zero;
        const std::int16_t* paired =
            taps.paired +
            static_cast<std::ptrdiff_t>(i / 2) * taps.groups * PAIRED_VALUES_PER_GROUP +
            (i % 2) * 8;
        for (int g = 0; g < taps.groups; ++g) {
            const __m128i four = _mm_loadu_si128(
                reinterpret_cast<const __m128i*>(source + taps.first[i] + g * COLUMN_GROUP_TAPS));
            // Pixels 0 and 1, then 2 and 3, with each channel next to its partner.
            const __m128i low = _mm_unpacklo_epi8(four, zero);
            const __m128i high = _mm_unpackhi_epi8(four, zero);
            const __m128i first_pair = _mm_unpacklo_epi16(low, _mm_srli_si128(low, 8));
            const __m128i second_pair = _mm_unpacklo_epi16(high, _mm_srli_si128(high, 8));
            const std::int16_t* group = paired + g * PAIRED_VALUES_PER_GROUP;
            sums = _mm_add_epi32(
                sums, _mm_madd_epi16(first_pair,
                                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(group))));
            sums = _mm_add_epi32(
                sums,
                _mm_madd_epi16(second_pair,
                               _mm_loadu_si128(reinterpret_cast<const __m128i*>(group + 16))));
        }
        const __m128i words = _mm_packs_epi32(round_and_shift(sums), zero);
        destination[i] =
            static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, zero)));
    }
}

ScaleRowsKernel best_scale_rows() { return cpu_has_avx2() ? scale_rows_avx2 : scale_rows_sse2; }

ScaleColumnsKernel best_scale_columns() {
    return cpu_has_avx2() ? scale_columns_avx2 : scale_columns_sse2;
}

}  // namespace gfx::kernels
