#pragma once

// Colours as small value types. Layer code passes these, never packed words;
// packing to the surface's 0xAARRGGBB word happens only inside gfx/.

#include <cstdint>

namespace gfx {

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    constexpr bool operator==(const Rgb&) const = default;
};

struct Rgba {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;
    constexpr bool operator==(const Rgba&) const = default;
};

constexpr Rgba with_alpha(Rgb color, std::uint8_t alpha) {
    return {color.r, color.g, color.b, alpha};
}

// The alpha byte of a packed word: OR-ed in, it makes a pixel opaque.
inline constexpr std::uint32_t OPAQUE_ALPHA_BITS = 0xFF000000u;

constexpr std::uint32_t pack(Rgba c) {
    return (std::uint32_t{c.a} << 24) | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) |
           std::uint32_t{c.b};
}

constexpr Rgba unpack(std::uint32_t word) {
    return {static_cast<std::uint8_t>(word >> 16), static_cast<std::uint8_t>(word >> 8),
            static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 24)};
}

}  // namespace gfx
