#include "gfx/sharpen.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace gfx
