#pragma once

// The nocturne's colours, on the 0-255 scale. Lights are held below white and
// darks above black, as a painter mixing from a limited palette would.

#include "paint_plate/color.h"

namespace paint::palette {

inline constexpr Rgb kSkyFar{12, 17, 30};
inline constexpr Rgb kSkyMid{34, 46, 66};
inline constexpr Rgb kSkyNearMoon{92, 108, 118};
inline constexpr Rgb kMoonGlow{168, 178, 168};
inline constexpr Rgb kMoonDisc{240, 234, 208};
inline constexpr Rgb kMoonMaria{212, 206, 182};
inline constexpr Rgb kCloudBody{40, 48, 62};
inline constexpr Rgb kCloudRim{176, 182, 180};
inline constexpr Rgb kFogMoonlit{112, 126, 142};
inline constexpr Rgb kGroundMist{150, 160, 172};
inline constexpr Rgb kFogShadow{58, 68, 82};
inline constexpr Rgb kDriftingFog{182, 192, 208};
inline constexpr Rgb kFarRidge{34, 42, 54};
inline constexpr Rgb kNearLand{16, 19, 22};
inline constexpr Rgb kRoad{86, 84, 78};
inline constexpr Rgb kRuts{44, 42, 40};
inline constexpr Rgb kCoat{12, 12, 16};
inline constexpr Rgb kCoreShadow{7, 7, 10};
inline constexpr Rgb kSheen{44, 52, 66};
inline constexpr Rgb kRim{110, 126, 148};
inline constexpr Rgb kRimPeak{168, 182, 200};
inline constexpr Rgb kFlameCore{255, 244, 200};
inline constexpr Rgb kFlame{255, 196, 96};
inline constexpr Rgb kGlass{236, 142, 52};
inline constexpr Rgb kSkinLit{196, 118, 64};
inline constexpr Rgb kSkinMid{120, 62, 28};
inline constexpr Rgb kSkinDark{48, 30, 22};
inline constexpr Rgb kCloakShadow{62, 18, 20};
inline constexpr Rgb kCloakLit{140, 46, 32};
inline constexpr Rgb kRiderCoat{24, 22, 26};
inline constexpr Rgb kLeather{30, 22, 18};
inline constexpr Rgb kBrass{120, 84, 40};

}  // namespace paint::palette
