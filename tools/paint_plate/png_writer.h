#pragma once

// Writes the finished painting as an 8-bit RGB PNG through the program's own
// writer (gfx::save_png) at the compression meant for shipped files, so the
// same pixels always give the same file bytes and the file appears whole or
// not at all.

#include <filesystem>

#include "paint_plate/grid.h"

namespace paint {

// Throws std::runtime_error naming the file when it cannot be written.
void write_png(const Image& image, const std::filesystem::path& path);

}  // namespace paint
