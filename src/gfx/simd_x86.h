#pragma once

// Private to the kernel files of gfx/ (blend_kernels*.cpp, scale_kernels*.cpp):
// the SSE2 and AVX2 pieces they share, each at both widths. The AVX2 ones are
// only seen by files compiled for AVX2 (*_avx2.cpp).
//
// Everything here has internal linkage. A file built with -mavx2 compiles the
// 128-bit helpers with AVX2 encodings too; were they ordinary inline
// functions, the linker would keep one body for every file, and an SSE2 caller
// could get the AVX2 one and fault on a processor without it. Each file keeps
// its own copies instead.
//
// Channels are widened to 16-bit lanes, where every product of two bytes fits,
// and rounded back with div255 exactly as pixel_ops.h does it.

#include <emmintrin.h>

#include <cstdint>

#ifdef __AVX2__
#include <immintrin.h>
#endif

#include "gfx/color.h"

namespace gfx::kernels {
namespace {

inline constexpr int SSE2_PIXELS = 4;  // pixels per 128-bit register
inline constexpr int AVX2_PIXELS = 8;  // pixels per 256-bit register

// div255(x) = (x + 128) * 257 >> 16 on 16-bit lanes holding x <= 255 * 255:
// it equals pixel_ops.h's add-shift form over that whole range (checked
// exhaustively in the tests), and costs one add and one high multiply.
inline constexpr short DIV255_ROUNDING = 128;
inline constexpr short DIV255_MULTIPLIER = 257;

// What one solid colour adds to each blended channel at `alpha`: its share
// colour * alpha together with div255's rounding, the same for every pixel.
constexpr short color_share(std::uint8_t channel, std::uint8_t alpha) {
    return static_cast<short>(channel * alpha + DIV255_ROUNDING);
}

inline __m128i div255_epu16(__m128i x) {
    return _mm_mulhi_epu16(_mm_add_epi16(x, _mm_set1_epi16(DIV255_ROUNDING)),
                           _mm_set1_epi16(DIV255_MULTIPLIER));
}

// Pixels widened to 16 bits per channel: source * alpha + destination * (255 - alpha).
inline __m128i blend_widened(__m128i source, __m128i destination, __m128i alpha) {
    const __m128i inverse = _mm_xor_si128(alpha, _mm_set1_epi16(255));
    return div255_epu16(
        _mm_add_epi16(_mm_mullo_epi16(source, alpha), _mm_mullo_epi16(destination, inverse)));
}

// Each pixel's alpha copied into its four 16-bit channel lanes.
inline __m128i spread_alpha(__m128i widened) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(widened, 0xFF), 0xFF);
}

// One colour over widened channels: div255(channel * inverse + colour * alpha),
// with `inverse` = 255 - alpha and `shares` from color_share in the channel lanes.
inline __m128i blend_under_color(__m128i widened, __m128i inverse, __m128i shares) {
    return _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(widened, inverse), shares),
                           _mm_set1_epi16(DIV255_MULTIPLIER));
}

inline __m128i opaque_alpha_128() { return _mm_set1_epi32(static_cast<int>(OPAQUE_ALPHA_BITS)); }

#ifdef __AVX2__

inline __m256i div255_epu16(__m256i x) {
    return _mm256_mulhi_epu16(_mm256_add_epi16(x, _mm256_set1_epi16(DIV255_ROUNDING)),
                              _mm256_set1_epi16(DIV255_MULTIPLIER));
}

inline __m256i blend_widened(__m256i source, __m256i destination, __m256i alpha) {
    const __m256i inverse = _mm256_xor_si256(alpha, _mm256_set1_epi16(255));
    return div255_epu16(_mm256_add_epi16(_mm256_mullo_epi16(source, alpha),
                                         _mm256_mullo_epi16(destination, inverse)));
}

inline __m256i spread_alpha(__m256i widened) {
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(widened, 0xFF), 0xFF);
}

inline __m256i blend_under_color(__m256i widened, __m256i inverse, __m256i shares) {
    return _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(widened, inverse), shares),
                              _mm256_set1_epi16(DIV255_MULTIPLIER));
}

inline __m256i opaque_alpha_256() { return _mm256_set1_epi32(static_cast<int>(OPAQUE_ALPHA_BITS)); }

#endif

}  // namespace
}  // namespace gfx::kernels
