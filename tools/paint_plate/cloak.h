#pragma once

// The cloak streaming back from its clasp like a sail: its outline rippling in the
// wind, a torn trailing edge, and the lining where the cloth turns over.

#include "paint_plate/frame.h"
#include "paint_plate/rider.h"

namespace paint {

void shape_cloak(RiderMasks& rider, const Frame& frame);

}  // namespace paint
