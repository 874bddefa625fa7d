#pragma once

// The exact pixel arithmetic every kernel implements. Scalar, branch-free,
// and the reference that the SIMD kernels are tested against bit for bit.
//
// Rounding, stated once:
//   div255(x)        = round(x / 255), halves up, for 0 <= x <= 65535.
//   effective alpha  = div255(pixel_alpha * surface_alpha)
//   blend channel    = div255(src * alpha + dst * (255 - alpha))
//   alpha union      = a_s + a_d - div255(a_s * a_d)
//   multiply channel = div255(dst * src)

#include <cstdint>

#include "gfx/color.h"

namespace gfx {

// Exact round(x / 255) for x in [0, 65535]: (x + 128) * 257 >> 16, written in
// its add-shift form; simd_x86.h uses the multiply form, equal for every x <= 255 * 255.
constexpr std::uint32_t div255(std::uint32_t x) {
    const std::uint32_t t = x + 128;
    return (t + (t >> 8)) >> 8;
}

constexpr std::uint8_t effective_alpha(std::uint8_t pixel_alpha, std::uint8_t surface_alpha) {
    return static_cast<std::uint8_t>(div255(std::uint32_t{pixel_alpha} * surface_alpha));
}

constexpr std::uint8_t blend_channel(std::uint8_t src, std::uint8_t dst, std::uint8_t alpha) {
    return static_cast<std::uint8_t>(
        div255(std::uint32_t{src} * alpha + std::uint32_t{dst} * (255u - alpha)));
}

constexpr std::uint8_t alpha_union(std::uint8_t src_alpha, std::uint8_t dst_alpha) {
    return static_cast<std::uint8_t>(src_alpha + dst_alpha -
                                     div255(std::uint32_t{src_alpha} * dst_alpha));
}

constexpr std::uint8_t multiply_channel(std::uint8_t src, std::uint8_t dst) {
    return static_cast<std::uint8_t>(div255(std::uint32_t{src} * dst));
}

// Source pixel `src` with effective alpha `alpha` over an opaque destination;
// the result is opaque.
constexpr std::uint32_t blend_over_opaque(std::uint32_t src, std::uint32_t dst,
                                          std::uint8_t alpha) {
    const Rgba s = unpack(src);
    const Rgba d = unpack(dst);
    return pack({blend_channel(s.r, d.r, alpha), blend_channel(s.g, d.g, alpha),
                 blend_channel(s.b, d.b, alpha), 255});
}

// Source pixel `src` with effective alpha `alpha` over a destination that
// keeps its own alpha. An empty destination takes the source outright, so
// blobs laid on a clear band keep their colour instead of darkening toward
// the band's transparent black.
constexpr std::uint32_t blend_over_alpha(std::uint32_t src, std::uint32_t dst, std::uint8_t alpha) {
    const Rgba s = unpack(src);
    const Rgba d = unpack(dst);
    if (alpha == 0) return dst;
    if (d.a == 0) return pack({s.r, s.g, s.b, alpha});
    return pack({blend_channel(s.r, d.r, alpha), blend_channel(s.g, d.g, alpha),
                 blend_channel(s.b, d.b, alpha), alpha_union(alpha, d.a)});
}

constexpr std::uint32_t multiply_pixel(std::uint32_t src, std::uint32_t dst) {
    const Rgba s = unpack(src);
    const Rgba d = unpack(dst);
    return pack({multiply_channel(s.r, d.r), multiply_channel(s.g, d.g), multiply_channel(s.b, d.b),
                 multiply_channel(s.a, d.a)});
}

// Real screen positions become whole pixels by truncation toward zero. Far-off
// or non-finite positions are clamped first so the conversion is always defined;
// anything that far away is clipped in any case.
constexpr int to_pixel(double position) {
    constexpr double LIMIT = 1 << 30;
    if (!(position > -LIMIT)) return position != position ? 0 : -(1 << 30);
    if (position > LIMIT) return 1 << 30;
    return static_cast<int>(position);
}

// Python-style floor division, used to centre even and odd sprites alike.
constexpr int floor_div(int value, int divisor) {
    const int quotient = value / divisor;
    return (value % divisor != 0 && ((value < 0) != (divisor < 0))) ? quotient - 1 : quotient;
}

// Where a sprite `size` pixels long starts on an axis to be centred at
// `centre`: an odd size's middle pixel, an even size's first past the middle,
// on the centre's pixel. Every centred blit places its source by this.
constexpr int centred_start(double centre, int size) {
    return to_pixel(centre) - floor_div(size, 2);
}

}  // namespace gfx
