// The AVX2 scaler passes, built on pmaddubsw: it multiplies unsigned bytes
// (the weights) by signed bytes and adds neighbouring products, so two taps
// cost one instruction. Pixels are made signed by subtracting 128 (flipping
// the top bit); because an output pixel's weights sum to exactly 255, the
// sum then falls short of sum(weight * value) by exactly 128 * 255, and
// adding that back together with div255's own 128 is adding 32768, which on
// 16-bit lanes is flipping the top bit again.
//
// The horizontal pass gathers each pair of taps of four output pixels from
// one to three loaded blocks with lane permutes, so it needs neither
// per-pixel loads nor the slow gather instruction.

#include <immintrin.h>

#include "gfx/blend_kernels.h"
#include "gfx/scale_kernels.h"
#include "gfx/simd_x86.h"

namespace gfx::kernels {

namespace {

inline __m256i load(const void* from) {
    return _mm256_loadu_si256(static_cast<const __m256i*>(from));
}

inline __m256i signed_pixels(__m256i pixels) {
    return _mm256_xor_si256(pixels, _mm256_set1_epi8(-128));
}

// div255(sum(weight * value)) from the signed sums of 16-bit lanes.
inline __m256i rounded(__m256i signed_sums) {
    return _mm256_mulhi_epu16(_mm256_xor_si256(signed_sums, _mm256_set1_epi16(-32768)),
                              _mm256_set1_epi16(DIV255_MULTIPLIER));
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

// The shuffle layout's byte orders, indexed by ColumnTaps::shuffles: within
// each 128-bit lane, (tap a, tap b) of its first pixel from the lane's pixels
// 0 and 1, then of its second pixel from pixels `step` and `step` + 1.
struct PairShuffles {
    static constexpr int STEPS = MAX_PAIR_STEP + 1;
    alignas(32) std::int8_t bytes[STEPS * STEPS][32] = {};

    constexpr PairShuffles() {
        constexpr std::int8_t interleave[8] = {0, 4, 1, 5, 2, 6, 3, 7};
        for (int low = 0; low < STEPS; ++low) {
            for (int high = 0; high < STEPS; ++high) {
                const int steps[2] = {low, high};
                for (int lane = 0; lane < 2; ++lane) {
                    for (int b = 0; b < 8; ++b) {
                        bytes[STEPS * low + high][16 * lane + b] = interleave[b];
                        bytes[STEPS * low + high][16 * lane + 8 + b] =
                            static_cast<std::int8_t>(4 * steps[lane] + interleave[b]);
                    }
                }
            }
        }
    }
};

constexpr PairShuffles PAIR_SHUFFLES;

// One quad's four output pixels as 16-bit channels by the shuffle layout:
// each pair of taps of pixels 0 and 1 comes from one 128-bit load, those of
// pixels 2 and 3 from another, so no lane crosses a 128-bit boundary.
template <int FIXED_PAIRS>
inline __m256i shuffled_quad_channels(const std::uint32_t* source, const ColumnTaps& taps,
                                      int quad) {
    const int pairs = FIXED_PAIRS != 0 ? FIXED_PAIRS : taps.taps / 2;
    const std::int32_t* first = taps.first + std::ptrdiff_t{quad} * QUAD;
    const std::uint32_t* low = source + first[0];
    const std::uint32_t* high = source + first[2];
    const __m256i order = load(PAIR_SHUFFLES.bytes[taps.shuffles[quad]]);
    __m256i sums = _mm256_setzero_si256();
    for (int p = 0; p < pairs; ++p) {
        const std::ptrdiff_t at = std::ptrdiff_t{quad} * pairs + p;
        const __m256i pixels = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low + 2 * p))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(high + 2 * p)), 1);
        sums = _mm256_add_epi16(
            sums, _mm256_maddubs_epi16(load(taps.lane_weights + at * 32),
                                       signed_pixels(_mm256_shuffle_epi8(pixels, order))));
    }
    return rounded(sums);
}

// One quad's four output pixels as 16-bit channels, in lane order
// (pixels 0 and 1 | pixels 2 and 3). BLOCKS 0 stands for the shuffle layout.
template <int BLOCKS, int FIXED_PAIRS>
inline __m256i quad_channels(const std::uint32_t* source, const ColumnTaps& taps, int quad) {
    if constexpr (BLOCKS == 0) {
        return shuffled_quad_channels<FIXED_PAIRS>(source, taps, quad);
    }
    const int pairs = FIXED_PAIRS != 0 ? FIXED_PAIRS : taps.taps / 2;
    // Within each 128-bit lane: (tap a, tap b) of pixel 0, then of pixel 1,
    // byte by byte, the operand order of pmaddubsw.
    const __m256i interleave =
        _mm256_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15, 0, 4, 1, 5, 2, 6, 3,
                         7, 8, 12, 9, 13, 10, 14, 11, 15);
    const std::uint32_t* base = source + taps.quad_first[quad];
    __m256i blocks[MAX_BLOCKS];
    for (int b = 0; b < BLOCKS; ++b) blocks[b] = signed_pixels(load(base + b * BLOCK_PIXELS));
    __m256i sums = _mm256_setzero_si256();
    for (int p = 0; p < pairs; ++p) {
        const std::ptrdiff_t at = std::ptrdiff_t{quad} * pairs + p;
        const __m256i pair = gathered<BLOCKS>(blocks, load(taps.lanes + at * 8));
        sums = _mm256_add_epi16(sums, _mm256_maddubs_epi16(load(taps.lane_weights + at * 32),
                                                           _mm256_shuffle_epi8(pair, interleave)));
    }
    return rounded(sums);
}

// What happens to the horizontal pass's rounded 16-bit channels before they
// are packed: nothing, or the veil of blend_color_row_avx2, with the same
// arithmetic.
struct Unveiled {
    __m256i channels(__m256i rounded_channels) const { return rounded_channels; }
    __m256i pixels(__m256i packed) const { return packed; }
};

class UnderVeil {
  public:
    UnderVeil(Rgb color, std::uint8_t alpha)
        : shares_(_mm256_setr_epi16(color_share(color.b, alpha), color_share(color.g, alpha),
                                    color_share(color.r, alpha), 0, color_share(color.b, alpha),
                                    color_share(color.g, alpha), color_share(color.r, alpha), 0,
                                    color_share(color.b, alpha), color_share(color.g, alpha),
                                    color_share(color.r, alpha), 0, color_share(color.b, alpha),
                                    color_share(color.g, alpha), color_share(color.r, alpha), 0)),
          inverse_(_mm256_set1_epi16(static_cast<short>(255 - alpha))) {}

    // div255(channel * (255 - alpha) + colour * alpha).
    __m256i channels(__m256i rounded_channels) const {
        return blend_under_color(rounded_channels, inverse_, shares_);
    }
    __m256i pixels(__m256i packed) const { return _mm256_or_si256(packed, opaque_alpha_256()); }

  private:
    __m256i shares_;
    __m256i inverse_;
};

template <int BLOCKS, int FIXED_PAIRS, typename Finish>
void scale_column_quads(const std::uint32_t* source, const ColumnTaps& taps,
                        std::uint32_t* destination, int groups, const Finish& finish) {
    for (int g = 0; g < groups; ++g) {
        const __m256i first =
            finish.channels(quad_channels<BLOCKS, FIXED_PAIRS>(source, taps, 2 * g));
        const __m256i second =
            finish.channels(quad_channels<BLOCKS, FIXED_PAIRS>(source, taps, 2 * g + 1));
        // Packing leaves pixel pairs as (0 1, 4 5, 2 3, 6 7).
        const __m256i packed = _mm256_packus_epi16(first, second);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(destination + g * AVX2_PIXELS),
                            finish.pixels(_mm256_permute4x64_epi64(packed, 0xD8)));
    }
}

// The pair count known at compile time for the camera's usual 2 or 4 taps.
template <int BLOCKS, typename Finish>
void scale_column_quads(const std::uint32_t* source, const ColumnTaps& taps,
                        std::uint32_t* destination, int groups, const Finish& finish) {
    switch (taps.taps) {
        case 2:
            scale_column_quads<BLOCKS, 1>(source, taps, destination, groups, finish);
            break;
        case 4:
            scale_column_quads<BLOCKS, 2>(source, taps, destination, groups, finish);
            break;
        default:
            scale_column_quads<BLOCKS, 0>(source, taps, destination, groups, finish);
            break;
    }
}

// The whole quads by the shuffle or the permute layout; returns how many
// pixels it wrote, or -1 when neither is there (shrinking too far).
template <typename Finish>
int scale_column_groups(const std::uint32_t* source, const ColumnTaps& taps,
                        std::uint32_t* destination, int count, const Finish& finish) {
    const int groups = count / AVX2_PIXELS;
    if (taps.shuffles != nullptr) {
        scale_column_quads<0>(source, taps, destination, groups, finish);
        return groups * AVX2_PIXELS;
    }
    switch (taps.blocks) {
        case 1:
            scale_column_quads<1>(source, taps, destination, groups, finish);
            break;
        case 2:
            scale_column_quads<2>(source, taps, destination, groups, finish);
            break;
        case 3:
            scale_column_quads<3>(source, taps, destination, groups, finish);
            break;
        default:
            return -1;
    }
    return groups * AVX2_PIXELS;
}

// The vertical pass for rows with TAPS taps (0: any count, known only at run
// time). The weight pairs are set up once per row, not once per block. The
// last block is moved back to end at `count`: it recomputes a few pixels
// already written, with the same result, instead of leaving them to the
// scalar code. Needs count >= AVX2_PIXELS.
template <int TAPS>
void scale_rows_fixed(const std::uint32_t* const* rows, const std::uint8_t* weights, int taps,
                      std::uint32_t* destination, int count) {
    constexpr int MAX_FIXED_PAIRS = 2;
    static_assert((TAPS + 1) / 2 <= MAX_FIXED_PAIRS);
    const int tap_count = TAPS != 0 ? TAPS : taps;
    const int pairs = (tap_count + 1) / 2;
    __m256i fixed_pairs[MAX_FIXED_PAIRS];
    // Local copies, which the stores cannot be assumed to leave alone.
    const std::uint32_t* fixed_rows[2 * MAX_FIXED_PAIRS];
    const auto pair_weights = [&](int p) {
        // An odd last tap pairs with itself at weight 0.
        const int k = 2 * p;
        const auto partner = static_cast<std::uint32_t>(k + 1 < tap_count ? weights[k + 1] : 0);
        return _mm256_set1_epi16(static_cast<short>(weights[k] | (partner << 8)));
    };
    if constexpr (TAPS != 0) {
        for (int p = 0; p < pairs; ++p) fixed_pairs[p] = pair_weights(p);
        for (int k = 0; k < TAPS; ++k) fixed_rows[k] = rows[k];
    }
    const auto row = [&](int k) { return TAPS != 0 ? fixed_rows[k] : rows[k]; };
    const auto block = [&](int x) {
        __m256i low = _mm256_setzero_si256();
        __m256i high = _mm256_setzero_si256();
        for (int p = 0; p < pairs; ++p) {
            const int k = 2 * p;
            const __m256i a = signed_pixels(load(row(k) + x));
            const __m256i b = k + 1 < tap_count ? signed_pixels(load(row(k + 1) + x)) : a;
            const __m256i pair = TAPS != 0 ? fixed_pairs[p] : pair_weights(p);
            low = _mm256_add_epi16(low, _mm256_maddubs_epi16(pair, _mm256_unpacklo_epi8(a, b)));
            high = _mm256_add_epi16(high, _mm256_maddubs_epi16(pair, _mm256_unpackhi_epi8(a, b)));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(destination + x),
                            _mm256_packus_epi16(rounded(low), rounded(high)));
    };
    int x = 0;
    for (; x + AVX2_PIXELS <= count; x += AVX2_PIXELS) block(x);
    if (x < count) block(count - AVX2_PIXELS);
}

}  // namespace

void scale_rows_avx2(const std::uint32_t* const* rows, const std::uint8_t* weights, int taps,
                     std::uint32_t* destination, int count) {
    if (count < AVX2_PIXELS) {
        scale_rows_tail(rows, weights, taps, destination, 0, count);
        return;
    }
    switch (taps) {
        case 1:
            scale_rows_fixed<1>(rows, weights, taps, destination, count);
            break;
        case 2:
            scale_rows_fixed<2>(rows, weights, taps, destination, count);
            break;
        case 3:
            scale_rows_fixed<3>(rows, weights, taps, destination, count);
            break;
        case 4:
            scale_rows_fixed<4>(rows, weights, taps, destination, count);
            break;
        default:
            scale_rows_fixed<0>(rows, weights, taps, destination, count);
            break;
    }
}

void scale_columns_avx2(const std::uint32_t* source, const ColumnTaps& taps,
                        std::uint32_t* destination, int count) {
    const int done = scale_column_groups(source, taps, destination, count, Unveiled{});
    if (done < 0) {
        scale_columns_sse2(source, taps, destination, count);
        return;
    }
    scale_columns_tail(source, taps, destination, done, count);
}

void scale_columns_veiled_avx2(const std::uint32_t* source, const ColumnTaps& taps, Rgb color,
                               std::uint8_t alpha, std::uint32_t* destination, int count) {
    const int done = scale_column_groups(source, taps, destination, count, UnderVeil(color, alpha));
    if (done < 0) {
        // No pixel is veiled yet: the whole row is scaled, then veiled.
        scale_columns_sse2(source, taps, destination, count);
        blend_color_row_avx2(destination, count, color, alpha);
        return;
    }
    scale_columns_tail(source, taps, destination, done, count);
    blend_color_row_avx2(destination + done, count - done, color, alpha);
}

}  // namespace gfx::kernels
