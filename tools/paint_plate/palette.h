/*
 * Gives the painting code one shared set of fixed colours, with no state or logic. Being inline
 * constexpr, they can be included from several source files without a clash of definitions. Some
 * neighbouring entries form ramps, so changing one alters its step to the next.
 */
#pragma once

// The nocturne's colours, on the 0-255 scale. Lights are held below white and
// darks above black, as a painter mixing from a limited palette would.

#include "paint_plate/color.h"

namespace paint::palette {

// From here to MOON_DISC every channel rises at each step, red going 12, 34, 92, 168, 240.
inline constexpr Rgb SKY_FAR{12, 17, 30};
inline constexpr Rgb SKY_MID{34, 46, 66};
inline constexpr Rgb SKY_NEAR_MOON{92, 108, 118};
inline constexpr Rgb MOON_GLOW{168, 178, 168};
inline constexpr Rgb MOON_DISC{240, 234, 208};
inline constexpr Rgb MOON_MARIA{212, 206, 182};
inline constexpr Rgb CLOUD_BODY{40, 48, 62};
inline constexpr Rgb CLOUD_RIM{176, 182, 180};
inline constexpr Rgb FOG_MOONLIT{112, 126, 142};
inline constexpr Rgb GROUND_MIST{150, 160, 172};
inline constexpr Rgb FOG_SHADOW{58, 68, 82};
inline constexpr Rgb DRIFTING_FOG{182, 192, 208};
inline constexpr Rgb FAR_RIDGE{34, 42, 54};
inline constexpr Rgb NEAR_LAND{16, 19, 22};
inline constexpr Rgb ROAD{86, 84, 78};
inline constexpr Rgb RUTS{44, 42, 40};
// COAT, CORE_SHADOW, SHEEN, RIM and RIM_PEAK all keep blue as their strongest channel, so they
// stay cool from darkest to brightest.
inline constexpr Rgb COAT{12, 12, 16};
inline constexpr Rgb CORE_SHADOW{7, 7, 10};
inline constexpr Rgb SHEEN{44, 52, 66};
inline constexpr Rgb RIM{110, 126, 148};
inline constexpr Rgb RIM_PEAK{168, 182, 200};
inline constexpr Rgb HORN{20, 18, 17};
inline constexpr Rgb SOLE{78, 72, 62};
// Red is already at 255 here and in FLAME, so only green and blue have room to brighten.
inline constexpr Rgb FLAME_CORE{255, 244, 200};
inline constexpr Rgb FLAME{255, 196, 96};
inline constexpr Rgb GLASS{236, 142, 52};
inline constexpr Rgb SKIN_LIT{196, 118, 64};
inline constexpr Rgb SKIN_MID{120, 62, 28};
inline constexpr Rgb SKIN_DARK{48, 30, 22};
inline constexpr Rgb CLOAK_SHADOW{62, 18, 20};
inline constexpr Rgb CLOAK_LIT{140, 46, 32};
inline constexpr Rgb CLOAK_LINING{100, 50, 36};
inline constexpr Rgb RIDER_COAT{18, 19, 25};
inline constexpr Rgb LEATHER{30, 22, 18};
inline constexpr Rgb BRASS{120, 84, 40};
inline constexpr Rgb BREECHES{22, 22, 28};
inline constexpr Rgb GLOVE{40, 28, 20};
inline constexpr Rgb LINEN{70, 74, 84};
inline constexpr Rgb HAT{22, 20, 25};
inline constexpr Rgb PLUME{84, 28, 28};
inline constexpr Rgb HAIR{32, 24, 20};
inline constexpr Rgb SADDLE_CLOTH{26, 30, 44};

}  // namespace paint::palette
