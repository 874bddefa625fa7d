#pragma once

// A generated painting with a different colour at every pixel, so that a
// wrong crop or a misplaced layer shows in the pixels; for the tests and the
// benchmarks, which need no painted plate.png.

#include <cstdint>

#include "gfx/surface.h"

namespace ravelmoor::testing_support {

inline gfx::Surface generated_painting(int width, int height) {
    gfx::Surface painting = gfx::Surface::create(width, height, gfx::PixelFormat::Opaque);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            painting.set_pixel(x, y,
                               {static_cast<std::uint8_t>(x * 255 / width),
                                static_cast<std::uint8_t>(y * 255 / height),
                                static_cast<std::uint8_t>((x * 7 + y * 13) % 256), 255});
        }
    }
    return painting;
}

}  // namespace ravelmoor::testing_support
