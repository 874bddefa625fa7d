#pragma once

// Sharpening that undoes part of the softening a later resampling brings.
//
//   sharpen(copy, SHARPEN_AMOUNT);
//
// Each axis on its own, rows first: every channel becomes
//   clamp(round(((256 + 2a) · c − a · (left + right)) / 256), 0, 255)
// with a = amount (of 256) and the neighbours on that axis, the edge pixel
// standing in for its missing neighbour. The alpha byte is left as it is.

#include "gfx/surface.h"

namespace gfx {

void sharpen(const SurfaceView& surface, int amount);

}  // namespace gfx
