#pragma once

// The horse's four legs at the gallop, each built joint by joint: the muscled
// forearm or gaskin narrowing into knee or hock, the flat cannon, the fetlock
// (sunk under weight, curled in the air), the pastern and the hoof.

#include "paint_plate/frame.h"
#include "paint_plate/grid.h"

namespace paint {

struct LegMasks {
    Mask far_legs;   // the two legs on the far side, half lost in shadow
    Mask near_legs;  // merged into the body, so they grow out of it without a seam
    Mask horn;       // the hooves' dark walls
    Mask soles;      // the lighter rim of the sole where the wall meets the ground
    Mask joints;     // where bone comes near the skin and catches the light: knees, hocks, fetlocks
};

LegMasks shape_legs(const Frame& frame);

}  // namespace paint
