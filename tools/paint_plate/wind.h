#pragma once

// What the gallop leaves behind: the horse's shadow on the road, dust thrown up
// from the striking hooves, and dead leaves tumbling left on the wind.

#include "paint_plate/frame.h"
#include "paint_plate/grid.h"

namespace paint {

void paint_ground_shadow(Image& canvas, const Frame& frame);
void paint_dust(Image& canvas, const Frame& frame);
void paint_leaves(Image& canvas, const Frame& frame);

}  // namespace paint
