#pragma once

// Small easing helpers shared by the scene's layers.

#include <algorithm>

namespace paint {

inline double smoothstep(double edge0, double edge1, double x) {
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

inline float to_float(double value) { return static_cast<float>(value); }

}  // namespace paint
