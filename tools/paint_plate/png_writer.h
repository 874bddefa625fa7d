#pragma once

// Writes the finished painting as an 8-bit RGB PNG with fixed encoder settings,
// so the same pixels always give the same file bytes.

#include <string>

#include "paint_plate/grid.h"

namespace paint {

// Writes beside the target first (`<path>.<process id>.partial`) and renames over
// it, so a reader never sees a half-written file and runs painting the same path at
// once never share one. Returns an empty string on success, else what went wrong.
std::string write_png_atomically(const Image& image, const std::string& path);

}  // namespace paint
