#pragma once

// Gaussian-like blur made of three running box passes: its cost does not grow
// with the radius, which matters for the painting's largest brushes.

#include "paint_plate/grid.h"

namespace paint {

Image blurred(const Image& source, double sigma);
Mask blurred(const Mask& source, double sigma);

}  // namespace paint
