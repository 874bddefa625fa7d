#pragma once

// Repaints a picture with curved brush strokes of several sizes, largest first,
// each layer adding smaller strokes only where the canvas still differs from
// the picture. Every stroke is one flat, slightly varied colour following the
// contours, and leaves a ridge of paint for the finish to light.

#include "paint_plate/frame.h"
#include "paint_plate/grid.h"
#include "paint_plate/scene.h"

namespace paint {

struct Painting {
    Image colour;
    Mask paint_height;  // thickness of paint, for lighting the relief
};

Painting paint_with_strokes(const Scene& scene, const Frame& frame);

}  // namespace paint
