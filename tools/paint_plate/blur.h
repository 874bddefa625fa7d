#pragma once

// Gaussian-like blur made of three running box passes: its cost does not grow
// with the radius, which matters for the painting's largest brushes.

#include "paint_plate/grid.h"

namespace paint {

Image blurred(const Image& source, double sigma);
Mask blurred(const Mask& source, double sigma);

// The same blur for a mask that covers a small part of a big canvas: only the part
// it covers, widened by the blur's reach, is worked on.
Mask blurred_locally(const Mask& source, double sigma);

}  // namespace paint
