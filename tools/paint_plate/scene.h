#pragma once

// The lit scene the painter works from: a sharp, smooth picture of the night ride
// that the brush strokes then interpret.

#include "paint_plate/frame.h"
#include "paint_plate/grid.h"

namespace paint {

struct Scene {
    Image colour;
    Mask detail;  // 1 where the finest brushes are worth their cost
};

Scene compose_scene(const Frame& frame);

}  // namespace paint
