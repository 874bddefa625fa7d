// The AVX2 scaler passes. Both keep every channel in a 16-bit lane (scale.h's
// weights make that exact). The horizontal pass gathers each tap of eight
// output pixels from one to three loaded blocks with lane permutes, so it
// needs neither per-pixel loads nor the slow gather instruction.

#include <immintrin.h>

#include "gfx/scale.h"
#include "gfx/scale_kernels.h"

namespace gfx::kernels {

namespace {

constexpr int AVX2_PIXELS = 8;
constexpr int ROUNDING = SCALE_WEIGHT_ONE / 2;

struct Sums16 {
    __m256i even = _mm256_setzero_si256();
    __m256i odd = _mm256_setzero_si256();

    void add(__m256i pixels, __m256i weights) {
        const __m256i low_bytes = _mm256_set1_epi16(0x00FF);
        even = _mm256_add_epi16(even,
                                _mm256_mullo_epi16(_mm256_and_si256(pixels, low_bytes), weights));
        odd = _mm256_add_epi16(odd, _mm256_mullo_epi16(_mm256_srli_epi16(pixels, 8), weights));
    }
    __m256i pixels() const {
        const __m256i half = _mm256_set1_epi16(ROUNDING);
        return _mm256_or_si256(
            _mm256_srli_epi16(_mm256_add_epi16(even, half), SCALE_WEIGHT_BITS),
            _mm256_and_si256(_mm256_add_epi16(odd, half), _mm256_set1_epi16(-256)));
    }
};

inline __m256i load(const void* from) {
    return _mm256_loadu_si256(static_cast<const __m256i*>(from));
}

// Picks lane by lane from the permuted blocks: bit 31 of `lanes` selects
// block 1 over block 0, then bit 30 block 2 over that.
template <int BLOCKS>
inline __m256i gathered(const __m256i (&blocks)[MAX_BLOCKS], __m256i lanes) {
    __m256i picked = _mm256_permutevar8x32_epi32(blocks[0], lanes);
    if constexpr (BLOCKS >= 2) {
        picked = _mm256_castps_si256(
            _mm256_blendv_ps(_mm256_castsi256_ps(picked),
                             _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(blocks[1], lanes)),
                             _mm256_castsi256_ps(lanes)));
    }
    if constexpr (BLOCKS >= 3) {
        picked = _mm256_castps_si256(
            _mm256_blendv_ps(_mm256_castsi256_ps(picked),
                             _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(blocks[2], lanes)),
                             _mm256_castsi256_ps(_mm256_slli_epi32(lanes, 1))));
    }
    return picked;
}

// FIXED_TAPS, when not 0, is taps.taps known at compile time, so the tap
// loop unrolls for the counts the camera's scaling meets.
template <int BLOCKS, int FIXED_TAPS>
void scale_column_groups(const std::uint32_t* source, const ColumnTaps& taps,
                         std::uint32_t* destination, int groups) {
    const int tap_count = FIXED_TAPS != 0 ? FIXED_TAPS : taps.taps;
    for (int g = 0; g < groups; ++g) {
        const std::uint32_t* base = source + taps.group_first[g];
        __m256i blocks[MAX_BLOCKS];
        for (int b = 0; b < BLOCKS; ++b) blocks[b] = load(base + b * BLOCK_PIXELS);
        const std::ptrdiff_t table = std::ptrdiff_t{g} * tap_count * AVX2_PIXELS;
        Sums16 sums;
        for (int k = 0; k < tap_count; ++k) {
            const std::ptrdiff_t at = table + std::ptrdiff_t{k} * AVX2_PIXELS;
            sums.add(gathered<BLOCKS>(blocks, load(taps.lanes + at)), load(taps.lane_weights + at));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(destination + g * COLUMN_GROUP),
                            sums.pixels());
    }
}

template <int BLOCKS>
void scale_column_groups(const std::uint32_t* source, const ColumnTaps& taps,
                         std::uint32_t* destination, int groups) {
    switch (taps.taps) {
        case 2:
            scale_column_groups<BLOCKS, 2>(source, taps, destination, groups);
            break;
        case 3:
            scale_column_groups<BLOCKS, 3>(source, taps, destination, groups);
            break;
        default:
            scale_column_groups<BLOCKS, 0>(source, taps, destination, groups);
            break;
    }
}

}  // namespace

void scale_rows_avx2(const std::uint32_t* const* rows, const std::uint16_t* weights, int taps,
                     std::uint32_t* destination, int count) {
    int x = 0;
    for (; x + AVX2_PIXELS <= count; x += AVX2_PIXELS) {
        Sums16 sums;
        for (int k = 0; k < taps; ++k) {
            sums.add(load(rows[k] + x), _mm256_set1_epi16(static_cast<short>(weights[k])));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(destination + x), sums.pixels());
    }
    scale_rows_tail(rows, weights, taps, destination, x, count);
}

void scale_columns_avx2(const std::uint32_t* source, const ColumnTaps& taps,
                        std::uint32_t* destination, int count) {
    const int groups = count / COLUMN_GROUP;
    switch (taps.blocks) {
        case 1:
            scale_column_groups<1>(source, taps, destination, groups);
            break;
        case 2:
            scale_column_groups<2>(source, taps, destination, groups);
            break;
        case 3:
            scale_column_groups<3>(source, taps, destination, groups);
            break;
        default:
            // Shrinking too far for a group to fit in three blocks.
            scale_columns_sse2(source, taps, destination, count);
            return;
    }
    scale_columns_tail(source, taps, destination, groups * COLUMN_GROUP, count);
}

}  // namespace gfx::kernels
