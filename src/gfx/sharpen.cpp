#include "gfx/sharpen.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace gfx {

namespace {

constexpr int ONE = 256;

// The three-tap filter at one pixel, its neighbours on the line beside it.
std::uint32_t sharpen_pixel(std::uint32_t before, std::uint32_t centre, std::uint32_t after,
                            int amount) {
    std::uint32_t result = centre & OPAQUE_ALPHA_BITS;
    for (int shift = 0; shift < 24; shift += 8) {
        const int c = static_cast<int>(centre >> shift & 0xFF);
        const int sides = static_cast<int>((before >> shift & 0xFF) + (after >> shift & 0xFF));
        const int value = ((ONE + 2 * amount) * c - amount * sides + ONE / 2) >> 8;
        result |= static_cast<std::uint32_t>(std::clamp(value, 0, 255)) << shift;
    }
    return result;
}

// Along each row; `line` is scratch for the unfiltered values.
void sharpen_row(std::uint32_t* row, int count, int amount, std::vector<std::uint32_t>& line) {
    line.assign(row, row + count);
    for (int i = 0; i < count; ++i) {
        row[i] = sharpen_pixel(line[std::max(0, i - 1)], line[i], line[std::min(count - 1, i + 1)],
                               amount);
    }
}

}  // namespace

void sharpen(const SurfaceView& surface, int amount) {
    if (amount == 0) return;
    const int width = surface.width();
    const int height = surface.height();
    std::vector<std::uint32_t> line;
    for (int y = 0; y < height; ++y) sharpen_row(surface.row(y), width, amount, line);
    // Down each column, a row at a time rather than a column at a time, so
    // that memory is walked in order: the row above is kept unfiltered, and
    // the row below is not filtered yet.
    std::vector<std::uint32_t> above;
    std::vector<std::uint32_t> centre;
    for (int y = 0; y < height; ++y) {
        std::uint32_t* row = surface.row(y);
        centre.assign(row, row + width);
        const std::uint32_t* before = y > 0 ? above.data() : centre.data();
        const std::uint32_t* after = y + 1 < height ? surface.row(y + 1) : centre.data();
        for (int x = 0; x < width; ++x) {
            row[x] = sharpen_pixel(before[x], centre[x], after[x], amount);
        }
        std::swap(above, centre);
    }
}

}  // namespace gfx
