// The NEON blend kernels: eight pixels at a time, de-interleaved into one
// register per channel, so the alpha needs no spreading across its pixel.

#include <arm_neon.h>

#include "gfx/blend_kernels.h"
#include "gfx/simd_neon.h"

namespace gfx::kernels {

namespace {

// Handles whole groups of eight and leaves the rest to the scalar kernel: 19 pixels make two
// groups and a tail of 3. FULL_STRENGTH must be true only when surface_alpha is 255, because that
// version never applies the strength in its vector loop.
template <bool FULL_STRENGTH>
void blend_alpha_row_neon_impl(const std::uint32_t* source, std::uint32_t* destination, int count,
                               std::uint8_t surface_alpha) {
    const uint8x8_t strength = vdup_n_u8(surface_alpha);
    int i = 0;
    for (; i + NEON_PIXELS <= count; i += NEON_PIXELS) {
        const uint8x8x4_t s = load_pixels(source + i);
        // Views the eight alpha bytes as one 64-bit word, so a single comparison tests them all.
        const std::uint64_t alphas = lanes_word(s.val[ALPHA]);
        // Overlays are mostly clear: eight transparent pixels cost one load and a test.
        if (alphas == 0) continue;
        // Opaque pixels replace the destination only at full strength; under a weaker surface
        // alpha they still have to be mixed. The stored alpha bytes are already 255.
        if constexpr (FULL_STRENGTH) {
            if (alphas == ALL_LANES_255) {
                store_pixels(destination + i, s);
                continue;
            }
        }
        uint8x8_t alpha = s.val[ALPHA];
        // The product needs 16 bits, at most 255 * 255 = 65025, before it is divided back to a
        // byte: 128 * 128 = 16384 becomes 64.
        if constexpr (!FULL_STRENGTH) alpha = div255_narrow(vmull_u8(alpha, strength));
        uint8x8x4_t d = load_pixels(destination + i);
        for (const int channel : COLOR_CHANNELS) {
            d.val[channel] = blend_channel(s.val[channel], d.val[channel], alpha);
        }
        // The loop above blends only the colour channels, so the opaque alpha is set here.
        d.val[ALPHA] = vdup_n_u8(255);
        store_pixels(destination + i, d);
    }
    // Takes the last zero to seven pixels with the same surface_alpha, so the result does not
    // depend on where the groups end.
    blend_alpha_row_scalar(source + i, destination + i, count - i, surface_alpha);
}

// The mask's alphas are the alpha register as they stand, and the colour's
// channels are constants: no source pixels are built.
template <bool FULL_STRENGTH>
void blend_mask_row_neon_impl(const std::uint8_t* alphas, Rgb color, std::uint32_t* destination,
                              int count, std::uint8_t surface_alpha) {
    const uint8x8_t strength = vdup_n_u8(surface_alpha);
    uint8x8x4_t colour;
    colour.val[BLUE] = vdup_n_u8(color.b);
    colour.val[GREEN] = vdup_n_u8(color.g);
    colour.val[RED] = vdup_n_u8(color.r);
    // Lets the register set be stored whole for an opaque group, and supplies the result's alpha
    // after a blend.
    colour.val[ALPHA] = vdup_n_u8(255);
    int i = 0;
    for (; i + NEON_PIXELS <= count; i += NEON_PIXELS) {
        // One step reads eight mask bytes but covers eight 32-bit destination pixels; the index i
        // counts pixels in both.
        uint8x8_t alpha = vld1_u8(alphas + i);
        const std::uint64_t bytes = lanes_word(alpha);
        // Eight transparent pixels leave the destination as it is.
        if (bytes == 0) continue;
        if constexpr (FULL_STRENGTH) {
            if (bytes == ALL_LANES_255) {
                store_pixels(destination + i, colour);
                continue;
            }
        }
        if constexpr (!FULL_STRENGTH) alpha = div255_narrow(vmull_u8(alpha, strength));
        uint8x8x4_t d = load_pixels(destination + i);
        for (const int channel : COLOR_CHANNELS) {
            d.val[channel] = blend_channel(colour.val[channel], d.val[channel], alpha);
        }
        d.val[ALPHA] = colour.val[ALPHA];
        store_pixels(destination + i, d);
    }
    blend_mask_row_scalar(alphas + i, color, destination + i, count - i, surface_alpha);
}

}  // namespace

// Chooses the version once per row, so the loop itself carries no test of surface_alpha.
void blend_alpha_row_neon(const std::uint32_t* source, std::uint32_t* destination, int count,
                          std::uint8_t surface_alpha) {
    if (surface_alpha == 255) {
        blend_alpha_row_neon_impl<true>(source, destination, count, surface_alpha);
    } else {
        blend_alpha_row_neon_impl<false>(source, destination, count, surface_alpha);
    }
}

void blend_mask_row_neon(const std::uint8_t* alphas, Rgb color, std::uint32_t* destination,
                         int count, std::uint8_t surface_alpha) {
    if (surface_alpha == 255) {
        blend_mask_row_neon_impl<true>(alphas, color, destination, count, surface_alpha);
    } else {
        blend_mask_row_neon_impl<false>(alphas, color, destination, count, surface_alpha);
    }
}

// One alpha serves the whole row, so there is no per-group test: even at alpha 0 each pixel is
// loaded, blended and stored with alpha 255.
void blend_constant_row_neon(const std::uint32_t* source, std::uint32_t* destination, int count,
                             std::uint8_t alpha) {
    const uint8x8_t strength = vdup_n_u8(alpha);
    int i = 0;
    for (; i + NEON_PIXELS <= count; i += NEON_PIXELS) {
        const uint8x8x4_t s = load_pixels(source + i);
        uint8x8x4_t d = load_pixels(destination + i);
        for (const int channel : COLOR_CHANNELS) {
            d.val[channel] = blend_channel(s.val[channel], d.val[channel], strength);
        }
        d.val[ALPHA] = vdup_n_u8(255);
        store_pixels(destination + i, d);
    }
    blend_constant_row_scalar(source + i, destination + i, count - i, alpha);
}

void blend_color_row_neon(std::uint32_t* destination, int count, Rgb color, std::uint8_t alpha) {
    // colour * alpha is the same for every pixel: one multiply-add per channel remains.
    const uint8x8_t inverse = vdup_n_u8(static_cast<std::uint8_t>(255 - alpha));
    // Holds the undivided products, each at most 65025, so they fit 16 bits. With three entries,
    // it can be indexed by the colour channels but not by ALPHA.
    uint16x8_t shares[3];
    shares[BLUE] = vdupq_n_u16(static_cast<std::uint16_t>(color.b * alpha));
    shares[GREEN] = vdupq_n_u16(static_cast<std::uint16_t>(color.g * alpha));
    shares[RED] = vdupq_n_u16(static_cast<std::uint16_t>(color.r * alpha));
    int i = 0;
    for (; i + NEON_PIXELS <= count; i += NEON_PIXELS) {
        uint8x8x4_t d = load_pixels(destination + i);
        for (const int channel : COLOR_CHANNELS) {
            // Dividing once, after the sum, keeps the rounding of a full blend. The sum cannot
            // overflow, as the two weights add up to 255 and so it stays within 65025. Colour 200
            // at alpha 64 over 100 gives 12800 + 100 * 191 = 31900, which becomes 125.
            d.val[channel] = div255_narrow(vmlal_u8(shares[channel], d.val[channel], inverse));
        }
        d.val[ALPHA] = vdup_n_u8(255);
        store_pixels(destination + i, d);
    }
    // The tail gets the plain colour and alpha, not the shares, and the scalar kernel does the
    // full blend for each pixel.
    blend_color_row_scalar(destination + i, count - i, color, alpha);
}

}  // namespace gfx::kernels
