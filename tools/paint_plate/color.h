#pragma once

// Colours are kept as floats on the 0-255 scale the palette is written in, so the
// painting's arithmetic never rounds until the picture is written out.

#include <algorithm>
#include <cmath>

namespace paint {

struct Rgb {
    float r = 0.0F;
    float g = 0.0F;
    float b = 0.0F;
};

constexpr Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
constexpr Rgb operator-(Rgb a, Rgb b) { return {a.r - b.r, a.g - b.g, a.b - b.b}; }
constexpr Rgb operator*(Rgb a, float s) { return {a.r * s, a.g * s, a.b * s}; }
constexpr Rgb operator*(Rgb a, Rgb b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }

constexpr Rgb mix(Rgb a, Rgb b, float t) { return a + (b - a) * t; }

inline float luminance(Rgb c) { return 0.30F * c.r + 0.59F * c.g + 0.11F * c.b; }

inline float distance(Rgb a, Rgb b) {
    const Rgb d = a - b;
    return std::sqrt(d.r * d.r + d.g * d.g + d.b * d.b);
}

inline Rgb clamp255(Rgb c) {
    return {std::clamp(c.r, 0.0F, 255.0F), std::clamp(c.g, 0.0F, 255.0F),
            std::clamp(c.b, 0.0F, 255.0F)};
}

// Light added by a source: brightens toward the source colour without passing white.
inline Rgb screen(Rgb base, Rgb light, float amount) {
    const auto one = [amount](float b, float l) {
        const float lit = 255.0F - (255.0F - b) * (255.0F - l * amount) / 255.0F;
        return lit;
    };
    return {one(base.r, light.r), one(base.g, light.g), one(base.b, light.b)};
}

}  // namespace paint
