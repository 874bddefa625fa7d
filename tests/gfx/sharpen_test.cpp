#include "gfx/sharpen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "gfx/surface.h"

namespace gfx {
namespace {

TEST(Sharpen, ThreeTapsPerAxisClampedAndRoundedWithEdgesRepeated) {
    // A 5 × 3 surface, one bright pixel in the middle row; a = 64 of 256, so
    // each pass is (1.5 · c − 0.25 · (left + right)), rounded, clamped.
    Surface surface = Surface::create(5, 3, PixelFormat::Opaque);
    surface.fill(Rgba{40, 40, 40, 255});
    surface.set_pixel(2, 1, {200, 40, 0, 255});
    sharpen(surface, 64);
    // Red through the rows: 40, 0 (−20 clamped), 280 → 255, 0, 40; then the
    // columns. Row 0 at x = 1: 1.5 · 40 − 0.25 · (40 + 0) = 50 (the edge row
    // stands in for the missing one above); at x = 2: 60 − 0.25 · (40 + 255) → 0.
    const std::vector<std::vector<int>> red = {
        {40, 50, 0, 50, 40}, {40, 0, 255, 0, 40}, {40, 50, 0, 50, 40}};
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            EXPECT_EQ(surface.pixel(x, y).r, red[y][x]) << x << "," << y;
            EXPECT_EQ(surface.pixel(x, y).a, 255);
        }
    }
    // Green was flat, so it stays; blue's 0 under 40s rounds back to 0.
    EXPECT_EQ(surface.pixel(0, 0).g, 40);
    EXPECT_EQ(surface.pixel(2, 1).g, 40);
    EXPECT_EQ(surface.pixel(2, 1).b, 0);
}

TEST(Sharpen, ZeroAmountAndFlatSurfacesChangeNothing) {
    Surface surface = Surface::create(4, 4, PixelFormat::Opaque);
    surface.fill(Rgba{10, 128, 250, 255});
    sharpen(surface, 36);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) EXPECT_EQ(surface.pixel(x, y), (Rgba{10, 128, 250, 255}));
    }
    surface.set_pixel(1, 1, {0, 0, 0, 255});
    sharpen(surface, 0);
    EXPECT_EQ(surface.pixel(1, 1), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(surface.pixel(2, 1), (Rgba{10, 128, 250, 255}));
}

// The header's formula, one channel and one pixel at a time, rows first.
Surface sharpened_by_the_formula(const Surface& original, int amount) {
    Surface result = original.copy();
    const int w = original.width();
    const int h = original.height();
    const auto filter = [amount](int left, int centre, int right) {
        const int value = ((256 + 2 * amount) * centre - amount * (left + right) + 128) >> 8;
        return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
    };
    const auto pass = [&](const Surface& from, Surface& to, int dx, int dy) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const Rgba c = from.pixel(x, y);
                const Rgba l = from.pixel(std::max(0, x - dx), std::max(0, y - dy));
                const Rgba r = from.pixel(std::min(w - 1, x + dx), std::min(h - 1, y + dy));
                to.set_pixel(
                    x, y,
                    {filter(l.r, c.r, r.r), filter(l.g, c.g, r.g), filter(l.b, c.b, r.b), c.a});
            }
        }
    };
    Surface rows = original.copy();
    pass(original, rows, 1, 0);
    pass(rows, result, 0, 1);
    return result;
}

TEST(Sharpen, EverySizeAndAmountFollowsTheFormula) {
    // Amounts on both sides of the largest one worked in 16 bits (63), and
    // sizes with no neighbour on an axis, with vector tails, and with alpha.
    std::mt19937 engine(5);
    const int sizes[][2] = {{1, 1}, {1, 7}, {9, 1}, {2, 2}, {37, 5}, {64, 3}, {131, 11}};
    for (const int amount : {1, 36, 63, 64, 200, -20}) {
        for (const auto& size : sizes) {
            for (const PixelFormat format : {PixelFormat::Opaque, PixelFormat::Alpha}) {
                Surface surface = Surface::create(size[0], size[1], format);
                for (int y = 0; y < size[1]; ++y) {
                    for (int x = 0; x < size[0]; ++x) {
                        // Extremes are where clamping and rounding differ.
                        const auto byte = [&] {
                            const std::uint32_t pick = engine() % 4;
                            return static_cast<std::uint8_t>(pick == 0   ? 0
                                                             : pick == 1 ? 255
                                                                         : engine() % 256);
                        };
                        const std::uint8_t alpha =
                            format == PixelFormat::Opaque ? std::uint8_t{255} : byte();
                        surface.set_pixel(x, y, {byte(), byte(), byte(), alpha});
                    }
                }
                const Surface expected = sharpened_by_the_formula(surface, amount);
                sharpen(surface, amount);
                for (int y = 0; y < size[1]; ++y) {
                    for (int x = 0; x < size[0]; ++x) {
                        ASSERT_EQ(surface.pixel(x, y), expected.pixel(x, y))
                            << "amount " << amount << ", " << size[0] << "x" << size[1] << " at "
                            << x << "," << y;
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace gfx
