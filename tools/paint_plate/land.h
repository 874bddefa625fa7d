#pragma once

// Everything behind the rider below the sky: the far ridge, wind-bent trees,
// the moor, the road and the fog banks lying on them; and the thin mist and
// dust that drift in front of the horse's legs.

#include "paint_plate/frame.h"
#include "paint_plate/grid.h"

namespace paint {

// Returns the trees' coverage: thin branches the painter must not smear away.
Mask paint_land(Image& canvas, const Frame& frame);
void paint_foreground_mist(Image& canvas, const Frame& frame);

// Where the road runs, as fractions of height at a fraction of width.
double road_top(double fx);
double road_bottom(double fx);

}  // namespace paint
