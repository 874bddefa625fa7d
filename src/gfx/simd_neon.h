#pragma once

// Private to the NEON kernel files of gfx/ (*_neon.cpp): the pieces they
// share. The same code builds for arm64, where NEON is always there, and for
// 32-bit ARM, where those files alone are compiled for NEON and called only
// after a CPU check.
//
// Everything here has internal linkage, so that no body compiled for NEON can
// be the one the linker keeps for a caller built without it.
//
// Pixels are loaded de-interleaved (vld4): one register per channel, eight
// pixels wide, blue, green, red, alpha, the byte order of a 0xAARRGGBB word in
// little-endian memory. Products of two bytes are widened to 16-bit lanes and
// rounded back with div255 exactly as pixel_ops.h does it.

#include <arm_neon.h>

#include <cstdint>

#if __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the NEON kernels read pixels as little-endian 0xAARRGGBB words"
#endif

namespace gfx::kernels {
namespace {

inline constexpr int NEON_PIXELS = 8;  // pixels per de-interleaved load

inline constexpr int BLUE = 0;
inline constexpr int GREEN = 1;
inline constexpr int RED = 2;
inline constexpr int ALPHA = 3;
// The colour channels, for loops over them: a plain array, not a braced list,
// whose std::initializer_list members would be bodies the linker could share.
inline constexpr int COLOR_CHANNELS[] = {BLUE, GREEN, RED};

// div255 of 16-bit lanes holding x <= 255 * 255, narrowed to bytes: with
// t = x + 128, (t + (t >> 8)) >> 8, where the rounding shifts add the 128s.
inline uint8x8_t div255_narrow(uint16x8_t x) { return vrshrn_n_u16(vrsraq_n_u16(x, x, 8), 8); }

// div255(source * alpha + destination * (255 - alpha)) per lane.
inline uint8x8_t blend_channel(uint8x8_t source, uint8x8_t destination, uint8x8_t alpha) {
    return div255_narrow(vmlal_u8(vmull_u8(source, alpha), destination, vmvn_u8(alpha)));
}

// The eight lanes as one 64-bit word, to test them all at once.
inline std::uint64_t lanes_word(uint8x8_t lanes) {
    return vget_lane_u64(vreinterpret_u64_u8(lanes), 0);
}

inline constexpr std::uint64_t ALL_LANES_255 = ~std::uint64_t{0};

inline uint8x8x4_t load_pixels(const std::uint32_t* pixels) {
    return vld4_u8(reinterpret_cast<const std::uint8_t*>(pixels));
}

inline void store_pixels(std::uint32_t* pixels, uint8x8x4_t channels) {
    vst4_u8(reinterpret_cast<std::uint8_t*>(pixels), channels);
}

}  // namespace
}  // namespace gfx::kernels
