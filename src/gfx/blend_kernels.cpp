// The scalar blend kernels: the references, which every build holds.

#include "gfx/blend_kernels.h"

#include "gfx/pixel_ops.h"

namespace gfx::kernels {

// The effective alpha is worked out anew for each pixel. The vector kernels must match this loop
// bit for bit, since a row may be split between them.
void blend_alpha_row_scalar(const std::uint32_t* source, std::uint32_t* destination, int count,
                            std::uint8_t surface_alpha) {
    for (int i = 0; i < count; ++i) {
        const std::uint8_t alpha = effective_alpha(unpack(source[i]).a, surface_alpha);
        destination[i] = blend_over_opaque(source[i], destination[i], alpha);
    }
}

void blend_constant_row_scalar(const std::uint32_t* source, std::uint32_t* destination, int count,
                               std::uint8_t alpha) {
    for (int i = 0; i < count; ++i) {
        destination[i] = blend_over_opaque(source[i], destination[i], alpha);
    }
}

void blend_color_row_scalar(std::uint32_t* destination, int count, Rgb color, std::uint8_t alpha) {
    // The alpha byte packed here does not set the blend's strength; alpha is passed separately for
    // every pixel.
    const std::uint32_t source = pack(with_alpha(color, 255));
    for (int i = 0; i < count; ++i) {
        destination[i] = blend_over_opaque(source, destination[i], alpha);
    }
}

// Rebuilds the mask as source pixels, chunk by chunk, and hands them to the alpha kernel above:
// 600 pixels go as 256, 256 and 88.
void blend_mask_row_scalar(const std::uint8_t* alphas, Rgb color, std::uint32_t* destination,
                           int count, std::uint8_t surface_alpha) {
    blend_mask_row_in_chunks<blend_alpha_row_scalar>(alphas, color, destination, count,
                                                     surface_alpha);
}

}  // namespace gfx::kernels
