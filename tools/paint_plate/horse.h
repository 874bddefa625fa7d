#pragma once

// The black horse at full gallop, facing right: body, head and legs as coverage
// masks built from anatomical landmarks, so the lighting can treat each part.

#include "camera/plate_anchors.h"
#include "paint_plate/frame.h"
#include "paint_plate/grid.h"

namespace paint {

// The middle of the horse's head, where the eye and cheek draw the viewer (plate fractions).
inline constexpr ravelmoor::PlatePoint HORSE_HEAD{0.700, 0.380};

struct HorseMasks {
    Mask far_legs;  // the legs on the far side, half lost in shadow
    Mask body;      // torso, neck, head, ears and the near legs
    Mask hair;      // mane and tail, streaming back in the wind
    Mask gloss;     // soft patches where the black coat catches the sky: crest, shoulder, croup
    Mask horn;      // the hooves' dark walls
    Mask soles;     // the lighter edge of each sole
    Mask shoulder;  // the three masses of the body, feathered, each modelled on its own
    Mask barrel;
    Mask quarters;
    Mask topline;     // the moonlit edge from the ears to the dock
    Mask hair_shine;  // the upper sides of the locks of mane and tail
};

HorseMasks shape_horse(const Frame& frame);

}  // namespace paint
