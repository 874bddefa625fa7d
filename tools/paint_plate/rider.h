#pragma once

// The rider in an upright seat with long stirrups, cloak flying, the lantern raised
// high and back, built as a painter blocks in a figure: saddle and leg, torso, the
// rein hand, the lantern arm, the head under its hat, and the cloak.

#include "camera/plate_anchors.h"
#include "paint_plate/frame.h"
#include "paint_plate/geometry.h"
#include "paint_plate/grid.h"

namespace paint {

// Centre of the rider's head, between the lantern and the moon (plate fractions).
inline constexpr ravelmoor::PlatePoint RIDER_HEAD{0.493, 0.166};
// The gloved fist on the reins, low over the withers (plate fractions).
inline constexpr ravelmoor::PlatePoint REIN_FIST{0.564, 0.387};
// The gloved hand closed on the lantern's ring (plate fractions).
inline constexpr ravelmoor::PlatePoint LANTERN_HAND{0.385, 0.105};

// Every part as its own coverage, so each gets its own material and light.
struct RiderMasks {
    Vec2 clasp;         // where the cloak is fastened, in pixels; its folds fan from here
    Mask cloak;         // billowing back from the shoulders
    Mask cloak_drape;   // over the near shoulder, up to the clasp
    Mask saddle_cloth;  // a hand-width beyond the flap all round
    Mask saddle;        // seat, pommel, cantle and flap
    Mask straps;        // girth and stirrup leather
    Mask far_arm;       // the rein arm, on the shadowed far side
    Mask coat;          // torso and skirts
    Mask belt;
    Mask leg;       // breeches: thigh and knee
    Mask boot;      // shaft, bucket top, foot and heel
    Mask gloves;    // both fists
    Mask collar;    // a falling linen collar round the neck
    Mask cuffs;     // the lantern arm's turned-back cuff
    Mask face;      // face, ear and neck
    Mask hair;      // blown back from under the hat
    Mask hat;       // crown
    Mask band;      // hat band
    Mask brim;      // broad brim, seen from below
    Mask plume;     // one feather sweeping back in the wind
    Mask arm;       // the raised lantern arm's sleeve
    Mask creases;   // folds pulled by the raised arm, darkened over the cloth
    Mask features;  // eye, brow, nostril, mouth, ear hollow: the face's darkest accents
    Mask shade;     // soft shadow of the brim over the brow and eye
    Mask lantern;   // frame, cap and bail
    Mask glass;     // the lit panes around the flame
    Mask metal;     // clasp, buttons, stirrup iron, bit ring, the lantern's ring
    Mask reins;
    Mask bridle;        // headstall, browband, noseband, throatlatch
    Mask cloak_lining;  // where the cloak turns over and shows its inside
    Vec2 fan_top;       // the far ends of the cloak's upper and lower edges, in pixels:
    Vec2 fan_bottom;    // its folds fan out between them
};

RiderMasks shape_rider(const Frame& frame);

}  // namespace paint
