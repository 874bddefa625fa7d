#pragma once

// Reading and writing PNG files. Both throw std::runtime_error with a
// one-line message naming the file when they fail.

#include <filesystem>

#include "gfx/surface.h"

namespace gfx {

// Decodes any image SDL2_image reads into an opaque surface; an alpha channel
// in the file is dropped.
Surface load_opaque_image(const std::filesystem::path& path);

// Writes the surface as an 8-bit RGB PNG. The file appears complete or not at
// all: it is written under a temporary name beside its final one and renamed.
void save_png(const SurfaceView& surface, const std::filesystem::path& path);

}  // namespace gfx
