#pragma once

// Lights the horse and rider (cool moonlight on their upper edges, the lantern's
// warm light close around it) and lays them over the landscape.

#include "paint_plate/frame.h"
#include "paint_plate/grid.h"

namespace paint {

// Returns the figures' combined coverage, which tells the painter where the
// picture's detail lives.
Mask paint_figures(Image& canvas, const Frame& frame);

// The lantern's flame. In the scene it comes with its soft halo; as the painter's
// final touch it is laid again, crisp. Its sparks are left to the program, which
// streams them live over the painting: painted ones beneath would read as frozen.
enum class LanternPass { InTheScene, FinalTouches };
void paint_lantern_light(Image& canvas, const Frame& frame, LanternPass pass);

}  // namespace paint
