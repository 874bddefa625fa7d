#pragma once

// The rider in an upright seat, cloak flying, the lantern raised high and back.

#include "camera/plate_anchors.h"
#include "paint_plate/frame.h"
#include "paint_plate/geometry.h"
#include "paint_plate/grid.h"

namespace paint {

// Centre of the rider's head, between the lantern and the moon (plate fractions).
inline constexpr ravelmoor::PlatePoint RIDER_HEAD{0.493, 0.166};

struct RiderMasks {
    Vec2 collar;  // where the cloak is pinned, in pixels
    Mask cloak;
    Mask body;  // torso, coat skirts, collar, thigh and the reins arm
    Mask boots;
    Mask skin;     // face and the lantern hand, lit warm
    Mask hat;      // hat and hair, over the face
    Mask arm;      // the raised lantern arm
    Mask lantern;  // frame, cap and bail
    Mask glass;    // the lit panes around the flame
    Mask reins;
};

RiderMasks shape_rider(const Frame& frame);

}  // namespace paint
