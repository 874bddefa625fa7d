#include "gfx/sharpen.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace gfx {

namespace {

constexpr int ONE = 256;

// One line of pixels, `count` of them `stride` words apart, through the
// three-tap filter; `line` is scratch for the unfiltered values.
void sharpen_line(std::uint32_t* first, std::ptrdiff_t stride, int count, int amount,
                  std::vector<std::uint32_t>& line) {
    line.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) line[i] = first[i * stride];
    for (int i = 0; i < count; ++i) {
        const std::uint32_t centre = line[i];
        const std::uint32_t before = line[std::max(0, i - 1)];
        const std::uint32_t after = line[std::min(count - 1, i + 1)];
        std::uint32_t result = centre & OPAQUE_ALPHA_BITS;
        for (int shift = 0; shift < 24; shift += 8) {
            const int c = static_cast<int>(centre >> shift & 0xFF);
            const int sides = static_cast<int>((before >> shift & 0xFF) + (after >> shift & 0xFF));
            const int value = ((ONE + 2 * amount) * c - amount * sides + ONE / 2) >> 8;
            result |= static_cast<std::uint32_t>(std::clamp(value, 0, 255)) << shift;
        }
        first[i * stride] = result;
    }
}

}  // namespace

void sharpen(const SurfaceView& surface, int amount) {
    if (amount == 0) return;
    std::vector<std::uint32_t> line;
    for (int y = 0; y < surface.height(); ++y) {
        sharpen_line(surface.row(y), 1, surface.width(), amount, line);
    }
    for (int x = 0; x < surface.width() && surface.height() > 0; ++x) {
        sharpen_line(surface.row(0) + x, surface.pitch(), surface.height(), amount, line);
    }
}

}  // namespace gfx
