#pragma once

// Lights the horse and rider (cool moonlight on their upper edges, the lantern's
// warm light close around it) and lays them over the landscape.

#include "paint_plate/frame.h"
#include "paint_plate/grid.h"

namespace paint {

// Returns the figures' combined coverage, which tells the painter where the
// picture's detail lives.
Mask paintFigures(Image& canvas, const Frame& frame);

// The lantern's flame and the sparks it sheds into the wind, with or without the
// soft halo (the painter lays the flame again, crisp, over the finished strokes).
void paintLanternLight(Image& canvas, const Frame& frame, bool withHalo);

}  // namespace paint
