// The SSE2 blend kernels, which every x86-64 processor runs.

#include <emmintrin.h>

#include "gfx/blend_kernels.h"
#include "gfx/pixel_ops.h"
#include "gfx/simd_x86.h"

namespace gfx::kernels {

namespace {

// FULL_STRENGTH is settled at compile time: true drops the multiplication by the surface alpha and
// adds the opaque copy, and is valid only when surface_alpha is 255.
template <bool FULL_STRENGTH>
void blend_alpha_row_sse2_impl(const std::uint32_t* source, std::uint32_t* destination, int count,
                               std::uint8_t surface_alpha) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i alpha_mask = opaque_alpha_128();
    const __m128i strength = _mm_set1_epi16(surface_alpha);
    // Takes two widened pixels and returns their effective alpha, pixel alpha times surface alpha
    // over 255. The largest product, 255 * 255 = 65025, still fits an unsigned 16-bit lane, so
    // keeping only the low half loses nothing. Alpha 128 at strength 128 gives 16384 / 255, so 64.
    auto effective = [&](__m128i widened) {
        const __m128i alpha = spread_alpha(widened);
        if constexpr (FULL_STRENGTH) return alpha;
        return div255_epu16(_mm_mullo_epi16(alpha, strength));
    };
    int i = 0;
    // The bound keeps each 16-byte load and store inside the row. At four pixels a step, a count
    // of 10 runs for i = 0 and 4 and leaves two pixels for the scalar call.
    for (; i + SSE2_PIXELS <= count; i += SSE2_PIXELS) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        const __m128i alphas = _mm_and_si128(s, alpha_mask);
        // Overlays are mostly clear: four transparent pixels cost one load and a test.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(alphas, zero)) == 0xFFFF) continue;
        if constexpr (FULL_STRENGTH) {
            // Four opaque pixels at full strength replace the destination, so it need not even be
            // loaded. A single pixel below 255 sends the whole group through the blend.
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(alphas, alpha_mask)) == 0xFFFF) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + i), s);
                continue;
            }
        }
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(destination + i));
        // Interleaving with zero turns bytes into 16-bit channels, two pixels to a half, which
        // gives the products room.
        const __m128i s_low = _mm_unpacklo_epi8(s, zero);
        const __m128i s_high = _mm_unpackhi_epi8(s, zero);
        const __m128i low = blend_widened(s_low, _mm_unpacklo_epi8(d, zero), effective(s_low));
        const __m128i high = blend_widened(s_high, _mm_unpackhi_epi8(d, zero), effective(s_high));
        // Packing low before high restores the pixel order. The alpha lanes went through the blend
        // too, so the OR puts the destination's alpha back to 255.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + i),
                         _mm_or_si128(_mm_packus_epi16(low, high), alpha_mask));
    }
    // The tail starts where the vector loop stopped; a row shorter than one step is done here
    // entirely.
    blend_alpha_row_scalar(source + i, destination + i, count - i, surface_alpha);
}

}  // namespace

void blend_alpha_row_sse2(const std::uint32_t* source, std::uint32_t* destination, int count,
                          std::uint8_t surface_alpha) {
    // Tested once a row, so the pixel loop carries no branch on the surface alpha.
    if (surface_alpha == 255) {
        blend_alpha_row_sse2_impl<true>(source, destination, count, surface_alpha);
    } else {
        blend_alpha_row_sse2_impl<false>(source, destination, count, surface_alpha);
    }
}

void blend_constant_row_sse2(const std::uint32_t* source, std::uint32_t* destination, int count,
                             std::uint8_t alpha) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i alpha_mask = opaque_alpha_128();
    // One weight serves every lane. The source's own alpha byte never affects the result, so there
    // is no test for clear or opaque groups as in the alpha kernel.
    const __m128i strength = _mm_set1_epi16(alpha);
    int i = 0;
    for (; i + SSE2_PIXELS <= count; i += SSE2_PIXELS) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(destination + i));
        const __m128i low =
            blend_widened(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero), strength);
        const __m128i high =
            blend_widened(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero), strength);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + i),
                         _mm_or_si128(_mm_packus_epi16(low, high), alpha_mask));
    }
    blend_constant_row_scalar(source + i, destination + i, count - i, alpha);
}

void blend_color_row_sse2(std::uint32_t* destination, int count, Rgb color, std::uint8_t alpha) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i alpha_mask = opaque_alpha_128();
    // The colour's contribution is the same for every pixel, so it is worked out once, ahead of
    // the loop.
    const short b = color_share(color.b, alpha);
    const short g = color_share(color.g, alpha);
    const short r = color_share(color.r, alpha);
    // Lanes follow the bytes of a 0xAARRGGBB word in memory, blue first, repeated for the two
    // pixels of a half. The alpha share can be 0 because the OR before the store sets that byte.
    const __m128i shares = _mm_setr_epi16(b, g, r, 0, b, g, r, 0);
    // The destination's weight: alpha 64 leaves it 191, and alpha 255 leaves it nothing.
    const __m128i inverse = _mm_set1_epi16(static_cast<short>(255 - alpha));
    auto blend = [&](__m128i widened) { return blend_under_color(widened, inverse, shares); };
    int i = 0;
    for (; i + SSE2_PIXELS <= count; i += SSE2_PIXELS) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(destination + i));
        const __m128i blended =
            _mm_packus_epi16(blend(_mm_unpacklo_epi8(d, zero)), blend(_mm_unpackhi_epi8(d, zero)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + i),
                         _mm_or_si128(blended, alpha_mask));
    }
    blend_color_row_scalar(destination + i, count - i, color, alpha);
}

void blend_mask_row_sse2(const std::uint8_t* alphas, Rgb color, std::uint32_t* destination,
                         int count, std::uint8_t surface_alpha) {
    blend_mask_row_in_chunks<blend_alpha_row_sse2>(alphas, color, destination, count,
                                                   surface_alpha);
}

}  // namespace gfx::kernels
