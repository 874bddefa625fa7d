#pragma once

// Limbs, necks and tails are drawn as smooth strokes through joints, each joint
// with its own thickness, so a leg narrows at the cannon and swells at the knee.

#include <initializer_list>
#include <vector>

#include "paint_plate/frame.h"
#include "paint_plate/geometry.h"

namespace paint {

struct Joint {
    double x;       // fraction of plate width
    double y;       // fraction of plate height
    double radius;  // half-width, fraction of plate width
};

inline std::vector<PathPoint> limb(const Frame& frame, std::initializer_list<Joint> joints) {
    constexpr int SAMPLES_PER_SPAN = 6;
    std::vector<PathPoint> path;
    for (const Joint& j : joints) path.push_back({frame.at(j.x, j.y), frame.span(j.radius)});
    return smooth_open(path, SAMPLES_PER_SPAN);
}

}  // namespace paint
