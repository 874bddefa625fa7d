#pragma once

// The last pass over the painting: the paint's relief lit from the upper left,
// the canvas weave showing through the thin darks, a warm glaze and darkened
// corners, and the final crisp touch of the flame.

#include "paint_plate/frame.h"
#include "paint_plate/painterly.h"

namespace paint {

Image finish_painting(const Painting& painting, const Frame& frame);

}  // namespace paint
