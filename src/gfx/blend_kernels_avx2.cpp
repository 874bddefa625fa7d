// The AVX2 blend kernels: the SSE2 ones at twice the width. Every operation
// used works within 128-bit lanes, so pixel order needs no fixing up.

#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "gfx/blend_kernels.h"
#include "gfx/simd_x86.h"

namespace gfx::kernels {

namespace {

// Eight pixels of a per-pixel alpha source over eight opaque ones, as
// blend_alpha_row does them; writes nothing when all eight are
// transparent.
template <bool FULL_STRENGTH>
class AlphaBlend8 {
  public:
    explicit AlphaBlend8(std::uint8_t surface_alpha)
        : strength_(_mm256_set1_epi16(surface_alpha)) {}

    void operator()(__m256i s, std::uint32_t* destination) const {
        const __m256i zero = _mm256_setzero_si256();
        const __m256i alpha_mask = opaque_alpha_256();
        // Eight transparent pixels: skipped after one test.
        if (_mm256_testz_si256(s, alpha_mask)) return;
        if constexpr (FULL_STRENGTH) {
            if (_mm256_testc_si256(s, alpha_mask)) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(destination), s);
                return;
            }
        }
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(destination));
        const __m256i s_low = _mm256_unpacklo_epi8(s, zero);
        const __m256i s_high = _mm256_unpackhi_epi8(s, zero);
        const __m256i low = blend_widened(s_low, _mm256_unpacklo_epi8(d, zero), effective(s_low));
        const __m256i high =
            blend_widened(s_high, _mm256_unpackhi_epi8(d, zero), effective(s_high));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(destination),
                            _mm256_or_si256(_mm256_packus_epi16(low, high), alpha_mask));
    }

  private:
    __m256i effective(__m256i widened) const {
        const __m256i alpha = spread_alpha(widened);
        if constexpr (FULL_STRENGTH) return alpha;
        return div255_epu16(_mm256_mullo_epi16(alpha, strength_));
    }

    __m256i strength_;
};

template <bool FULL_STRENGTH>
void blend_alpha_row_avx2_impl(const std::uint32_t* source, std::uint32_t* destination, int count,
                               std::uint8_t surface_alpha) {
    const AlphaBlend8<FULL_STRENGTH> blend(surface_alpha);
    int i = 0;
    for (; i + AVX2_PIXELS <= count; i += AVX2_PIXELS) {
        blend(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i)), destination + i);
    }
    blend_alpha_row_sse2(source + i, destination + i, count - i, surface_alpha);
}

// The mask's alphas are spread straight into the 16-bit lanes the blend
// works in, and the colour's channels are constants: no source pixels are
// built, unpacked or have their alpha spread. The arithmetic is that of
// AlphaBlend8 on the colour's pixels with those alphas; the source's alpha
// channel, which only reaches the alpha byte the result sets to 255 anyway,
// is taken as 0.
template <bool FULL_STRENGTH>
void blend_mask_row_avx2_impl(const std::uint8_t* alphas, Rgb color, std::uint32_t* destination,
                              int count, std::uint8_t surface_alpha) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alpha_mask = opaque_alpha_256();
    const __m256i strength = _mm256_set1_epi16(surface_alpha);
    const __m256i opaque = _mm256_set1_epi32(static_cast<int>(
        OPAQUE_ALPHA_BITS | std::uint32_t{color.r} << 16 | std::uint32_t{color.g} << 8 | color.b));
    const __m256i channels =
        _mm256_setr_epi16(color.b, color.g, color.r, 0, color.b, color.g, color.r, 0, color.b,
                          color.g, color.r, 0, color.b, color.g, color.r, 0);
    // Unpacking eight pixels gives pixels (0 1 | 4 5) in the low half and
    // (2 3 | 6 7) in the high one; these pick each pixel's alpha byte into
    // its four 16-bit lanes (-1 zeroes the high byte).
    const __m256i low_alphas =
        _mm256_setr_epi8(0, -1, 0, -1, 0, -1, 0, -1, 1, -1, 1, -1, 1, -1, 1, -1, 4, -1, 4, -1, 4,
                         -1, 4, -1, 5, -1, 5, -1, 5, -1, 5, -1);
    const __m256i high_alphas =
        _mm256_setr_epi8(2, -1, 2, -1, 2, -1, 2, -1, 3, -1, 3, -1, 3, -1, 3, -1, 6, -1, 6, -1, 6,
                         -1, 6, -1, 7, -1, 7, -1, 7, -1, 7, -1);
    const auto effective = [&](__m256i alpha) {
        if constexpr (FULL_STRENGTH) return alpha;
        return div255_epu16(_mm256_mullo_epi16(alpha, strength));
    };
    constexpr std::uint64_t ALL_OPAQUE = ~std::uint64_t{0};
    int i = 0;
    for (; i + AVX2_PIXELS <= count; i += AVX2_PIXELS) {
        std::uint64_t bytes;
        std::memcpy(&bytes, alphas + i, sizeof bytes);
        // Eight transparent pixels leave the destination as it is.
        if (bytes == 0) continue;
        if constexpr (FULL_STRENGTH) {
            if (bytes == ALL_OPAQUE) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(destination + i), opaque);
                continue;
            }
        }
        const __m256i spread =
            _mm256_broadcastq_epi64(_mm_cvtsi64_si128(static_cast<long long>(bytes)));
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(destination + i));
        const __m256i low = blend_widened(channels, _mm256_unpacklo_epi8(d, zero),
                                          effective(_mm256_shuffle_epi8(spread, low_alphas)));
        const __m256i high = blend_widened(channels, _mm256_unpackhi_epi8(d, zero),
                                           effective(_mm256_shuffle_epi8(spread, high_alphas)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(destination + i),
                            _mm256_or_si256(_mm256_packus_epi16(low, high), alpha_mask));
    }
    blend_mask_row_sse2(alphas + i, color, destination + i, count - i, surface_alpha);
}

}  // namespace

void blend_alpha_row_avx2(const std::uint32_t* source, std::uint32_t* destination, int count,
                          std::uint8_t surface_alpha) {
    if (surface_alpha == 255) {
        blend_alpha_row_avx2_impl<true>(source, destination, count, surface_alpha);
    } else {
        blend_alpha_row_avx2_impl<false>(source, destination, count, surface_alpha);
    }
}

void blend_mask_row_avx2(const std::uint8_t* alphas, Rgb color, std::uint32_t* destination,
                         int count, std::uint8_t surface_alpha) {
    if (surface_alpha == 255) {
        blend_mask_row_avx2_impl<true>(alphas, color, destination, count, surface_alpha);
    } else {
        blend_mask_row_avx2_impl<false>(alphas, color, destination, count, surface_alpha);
    }
}

void blend_constant_row_avx2(const std::uint32_t* source, std::uint32_t* destination, int count,
                             std::uint8_t alpha) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alpha_mask = opaque_alpha_256();
    const __m256i strength = _mm256_set1_epi16(alpha);
    int i = 0;
    for (; i + AVX2_PIXELS <= count; i += AVX2_PIXELS) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i));
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(destination + i));
        const __m256i low =
            blend_widened(_mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi8(d, zero), strength);
        const __m256i high =
            blend_widened(_mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi8(d, zero), strength);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(destination + i),
                            _mm256_or_si256(_mm256_packus_epi16(low, high), alpha_mask));
    }
    blend_constant_row_sse2(source + i, destination + i, count - i, alpha);
}

void blend_color_row_avx2(std::uint32_t* destination, int count, Rgb color, std::uint8_t alpha) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alpha_mask = opaque_alpha_256();
    const short b = color_share(color.b, alpha);
    const short g = color_share(color.g, alpha);
    const short r = color_share(color.r, alpha);
    const __m256i shares = _mm256_setr_epi16(b, g, r, 0, b, g, r, 0, b, g, r, 0, b, g, r, 0);
    const __m256i inverse = _mm256_set1_epi16(static_cast<short>(255 - alpha));
    auto blend = [&](__m256i widened) { return blend_under_color(widened, inverse, shares); };
    int i = 0;
    for (; i + AVX2_PIXELS <= count; i += AVX2_PIXELS) {
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(destination + i));
        const __m256i blended = _mm256_packus_epi16(blend(_mm256_unpacklo_epi8(d, zero)),
                                                    blend(_mm256_unpackhi_epi8(d, zero)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(destination + i),
                            _mm256_or_si256(blended, alpha_mask));
    }
    blend_color_row_sse2(destination + i, count - i, color, alpha);
}

}  // namespace gfx::kernels
