// The AVX2 scaler passes. The vertical pass is the SSE2 one at twice the
// width. The horizontal pass works on two output pixels at once, one per
// 128-bit lane, because each output pixel has its own source position.

#include <immintrin.h>

#include "gfx/scale.h"
#include "gfx/scale_kernels.h"

namespace gfx::kernels {

namespace {

constexpr int AVX2_PIXELS = 8;
constexpr int ROUNDING = SCALE_WEIGHT_ONE / 2;

inline int weight_pair(const std::int16_t* weights) {
    return static_cast<int>(
        static_cast<std::uint16_t>(weights[0]) |
        (static_cast<std::uint32_t>(static_cast<std::uint16_t>(weights[1])) << 16));
}

inline __m256i round_and_shift(__m256i sums) {
    return _mm256_srai_epi32(_mm256_add_epi32(sums, _mm256_set1_epi32(ROUNDING)),
                             SCALE_WEIGHT_BITS);
}

// Byte shuffles that widen four loaded pixels into 16-bit (pixel n, pixel n + 1)
// pairs per channel, the operand layout of pmaddwd; -1 writes a zero byte.
inline __m256i first_pair_shuffle() {
    return _mm256_setr_epi8(0, -1, 4, -1, 1, -1, 5, -1, 2, -1, 6, -1, 3, -1, 7, -1,  //
                            0, -1, 4, -1, 1, -1, 5, -1, 2, -1, 6, -1, 3, -1, 7, -1);
}
inline __m256i second_pair_shuffle() {
    return _mm256_setr_epi8(8, -1, 12, -1, 9, -1, 13, -1, 10, -1, 14, -1, 11, -1, 15, -1,  //
                            8, -1, 12, -1, 9, -1, 13, -1, 10, -1, 14, -1, 11, -1, 15, -1);
}

}  // namespace

void scale_rows_avx2(const std::uint32_t* const* rows, const std::int16_t* weights, int taps,
                     std::uint32_t* destination, int count) {
    const __m256i zero = _mm256_setzero_si256();
    int x = 0;
    for (; x + AVX2_PIXELS <= count; x += AVX2_PIXELS) {
        __m256i sums[4] = {zero, zero, zero, zero};
        for (int k = 0; k < taps; k += 2) {
            const __m256i pair = _mm256_set1_epi32(weight_pair(weights + k));
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[k] + x));
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[k + 1] + x));
            const __m256i low = _mm256_unpacklo_epi8(a, b);
            const __m256i high = _mm256_unpackhi_epi8(a, b);
            sums[0] =
                _mm256_add_epi32(sums[0], _mm256_madd_epi16(_mm256_unpacklo_epi8(low, zero), pair));
            sums[1] =
                _mm256_add_epi32(sums[1], _mm256_madd_epi16(_mm256_unpackhi_epi8(low, zero), pair));
            sums[2] = _mm256_add_epi32(sums[2],
                                       _mm256_madd_epi16(_mm256_unpacklo_epi8(high, zero), pair));
            sums[3] = _mm256_add_epi32(sums[3],
                                       _mm256_madd_epi16(_mm256_unpackhi_epi8(high, zero), pair));
        }
        const __m256i first_half =
            _mm256_packs_epi32(round_and_shift(sums[0]), round_and_shift(sums[1]));
        const __m256i second_half =
            _mm256_packs_epi32(round_and_shift(sums[2]), round_and_shift(sums[3]));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(destination + x),
                            _mm256_packus_epi16(first_half, second_half));
    }
    scale_rows_tail(rows, weights, taps, destination, x, count);
}

void scale_columns_avx2(const std::uint32_t* source, const ColumnTaps& taps,
                        std::uint32_t* destination, int count) {
    const __m256i first_pair = first_pair_shuffle();
    const __m256i second_pair = second_pair_shuffle();
    // Lanes come out as pixels 0 2 4 6 | 1 3 5 7; this puts them in order.
    const __m256i in_order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    const std::ptrdiff_t pair_stride = std::ptrdiff_t{taps.groups} * PAIRED_VALUES_PER_GROUP;
    int i = 0;
    for (; i + AVX2_PIXELS <= count; i += AVX2_PIXELS) {
        __m256i sums[4];
        for (int pair = 0; pair < 4; ++pair) {
            const int even = i + 2 * pair;
            const std::int16_t* weights = taps.paired + (even / 2) * pair_stride;
            const std::uint32_t* from_even = source + taps.first[even];
            const std::uint32_t* from_odd = source + taps.first[even + 1];
            __m256i sum = _mm256_setzero_si256();
            for (int g = 0; g < taps.groups; ++g) {
                const __m256i four = _mm256_inserti128_si256(
                    _mm256_castsi128_si256(_mm_loadu_si128(
                        reinterpret_cast<const __m128i*>(from_even + g * COLUMN_GROUP_TAPS))),
                    _mm_loadu_si128(
                        reinterpret_cast<const __m128i*>(from_odd + g * COLUMN_GROUP_TAPS)),
                    1);
                const std::int16_t* group = weights + g * PAIRED_VALUES_PER_GROUP;
                sum = _mm256_add_epi32(
                    sum,
                    _mm256_madd_epi16(_mm256_shuffle_epi8(four, first_pair),
                                      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(group))));
                sum = _mm256_add_epi32(
                    sum, _mm256_madd_epi16(
                             _mm256_shuffle_epi8(four, second_pair),
                             _mm256_loadu_si256(reinterpret_cast<const __m256i*>(group + 16))));
            }
            sums[pair] = round_and_shift(sum);
        }
        const __m256i words = _mm256_packus_epi16(_mm256_packs_epi32(sums[0], sums[1]),
                                                  _mm256_packs_epi32(sums[2], sums[3]));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(destination + i),
                            _mm256_permutevar8x32_epi32(words, in_order));
    }
    scale_columns_tail(source, taps, destination, i, count);
}

}  // namespace gfx::kernels
