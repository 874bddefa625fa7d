#include "gfx/draw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "gfx/surface.h"

namespace gfx {
namespace {

constexpr Rgba INK{10, 20, 30, 10};
constexpr Rgba BACKGROUND{200, 200, 200, 200};

Surface background(int width, int height) {
    Surface surface = Surface::create(width, height, PixelFormat::Alpha);
    surface.fill(BACKGROUND);
    return surface;
}

bool inked(const SurfaceView& surface, int x, int y) { return surface.pixel(x, y) == INK; }

// Every pixel that differs from the background lies inside `written`, and
// each one is exactly the ink: nothing blends.
void expect_written_within(const SurfaceView& surface, const Rect& written) {
    for (int y = 0; y < surface.height(); ++y) {
        for (int x = 0; x < surface.width(); ++x) {
            const Rgba pixel = surface.pixel(x, y);
            if (pixel == BACKGROUND) continue;
            ASSERT_EQ(pixel, INK) << x << ", " << y;
            ASSERT_TRUE(x >= written.x && x < written.x + written.width && y >= written.y &&
                        y < written.y + written.height)
                << "pixel " << x << ", " << y << " outside the returned rectangle";
        }
    }
}

int inked_count(const SurfaceView& surface) {
    int count = 0;
    for (int y = 0; y < surface.height(); ++y) {
        for (int x = 0; x < surface.width(); ++x) count += inked(surface, x, y) ? 1 : 0;
    }
    return count;
}

TEST(WriteCircle, FillsItsSquareToTheEdgesWithoutSpilling) {
    for (int r = 1; r <= 12; ++r) {
        const int side = 2 * r;
        Surface surface = background(side + 4, side + 4);
        // Drawn at (R, R) inside a 2-pixel margin.
        const Rect written = write_circle(surface.view().sub({2, 2, side, side}), r, r, r, INK);
        EXPECT_EQ(written, (Rect{0, 0, side, side})) << r;
        const SurfaceView square = surface.view().sub({2, 2, side, side});
        // The middle rows and columns reach all four edges.
        for (int i = 0; i < side; ++i) {
            EXPECT_TRUE(inked(square, i, r - 1) && inked(square, i, r)) << r << " row " << i;
            EXPECT_TRUE(inked(square, r - 1, i) && inked(square, r, i)) << r << " column " << i;
        }
        // The margin stays as it was.
        for (int y = 0; y < side + 4; ++y) {
            for (int x = 0; x < side + 4; ++x) {
                const bool margin = x < 2 || y < 2 || x >= side + 2 || y >= side + 2;
                if (margin) {
                    EXPECT_EQ(surface.pixel(x, y), BACKGROUND) << r;
                }
            }
        }
        if (r >= 2) {
            EXPECT_FALSE(inked(square, 0, 0));
            EXPECT_FALSE(inked(square, side - 1, 0));
            EXPECT_FALSE(inked(square, 0, side - 1));
            EXPECT_FALSE(inked(square, side - 1, side - 1));
        }
        // Symmetric about both middle lines.
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                EXPECT_EQ(inked(square, x, y), inked(square, side - 1 - x, y));
                EXPECT_EQ(inked(square, x, y), inked(square, x, side - 1 - y));
            }
        }
    }
}

TEST(WriteCircle, CoversThePixelsWhoseCentresLieInTheDisc) {
    Surface surface = background(20, 20);
    write_circle(surface, 9.7, 10.2, 6.9, INK);  // truncated to centre (9, 10), radius 6
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            const double dx = x + 0.5 - 9;
            const double dy = y + 0.5 - 10;
            EXPECT_EQ(inked(surface, x, y), dx * dx + dy * dy <= 36.0) << x << ", " << y;
        }
    }
}

TEST(WriteCircle, ReturnsTheClippedRectangleOrNothing) {
    Surface surface = background(10, 10);
    const Rect written = write_circle(surface, 1, 9, 4, INK);
    EXPECT_EQ(written, (Rect{0, 5, 5, 5}));
    expect_written_within(surface, written);
    EXPECT_TRUE(write_circle(surface, 50, 50, 4, INK).empty());
    EXPECT_TRUE(write_circle(surface, 5, 5, 0.9, INK).empty());
    // A radius far past any surface fills it without overflowing.
    Surface whole = background(4, 3);
    EXPECT_EQ(write_circle(whole, 2, 1, 1e12, INK), (Rect{0, 0, 4, 3}));
    EXPECT_EQ(inked_count(whole), 12);
}

TEST(Draw, WritesReplaceInsteadOfBlending) {
    // Alpha 10 written over alpha 200 leaves 10, for every primitive.
    Surface circle = background(8, 8);
    write_circle(circle, 4, 4, 3, INK);
    EXPECT_EQ(circle.pixel(4, 4), INK);
    Surface polygon = background(8, 8);
    const Point triangle[] = {{0, 0}, {8, 0}, {0, 8}};
    write_polygon(polygon, triangle, INK);
    EXPECT_EQ(polygon.pixel(1, 1), INK);
    Surface line = background(8, 8);
    write_line(line, {0, 4}, {8, 4}, 2, INK);
    EXPECT_EQ(line.pixel(5, 4), INK);
    // On an opaque target the alpha byte stays 255.
    Surface opaque = Surface::create(4, 4, PixelFormat::Opaque);
    write_circle(opaque, 2, 2, 2, INK);
    EXPECT_EQ(opaque.pixel(2, 2), (Rgba{10, 20, 30, 255}));
}

TEST(WritePolygon, UsesPixelCentresWithHalfOpenEdges) {
    Surface surface = background(10, 10);
    // Centres x + 0.5 in [1.2, 4.5) and y + 0.5 in [2.0, 5.0): x 1..3, y 2..4.
    const Point box[] = {{1.2, 2.0}, {4.5, 2.0}, {4.5, 5.0}, {1.2, 5.0}};
    EXPECT_EQ(write_polygon(surface, box, INK), (Rect{1, 2, 3, 3}));
    EXPECT_EQ(inked_count(surface), 9);
    // A neighbour sharing the edge x = 4.5 claims none of the same pixels.
    const Point neighbour[] = {{4.5, 2.0}, {7.0, 2.0}, {7.0, 5.0}, {4.5, 5.0}};
    const Rect second = write_polygon(surface, neighbour, {1, 1, 1, 1});
    EXPECT_EQ(second, (Rect{4, 2, 3, 3}));
    EXPECT_EQ(inked_count(surface), 9);
}

TEST(WritePolygon, ClipsAndReportsOnlyWrittenPixels) {
    struct Case {
        std::vector<Point> points;
    };
    const Case cases[] = {
        {{{-5, -5}, {4, -2}, {3, 6}}},
        {{{8, 8}, {20, 9}, {9, 20}}},
        {{{-3, 4}, {12, 4}, {12, 6}, {-3, 6}}},
        {{{2, 1}, {8, 5}, {5, 9}, {1, 7}, {3, 5}}},  // concave
        {{{20, 20}, {30, 20}, {25, 30}}},            // entirely off the surface
        {{{1, 1}, {5, 5}}},                          // too few points
    };
    for (const Case& c : cases) {
        Surface surface = background(10, 10);
        const Rect written = write_polygon(surface, c.points, INK);
        expect_written_within(surface, written);
        EXPECT_EQ(written.empty(), inked_count(surface) == 0);
    }
}

// Pixels of a width-1 line form one 8-connected chain covering every row
// (steep lines) or column (shallow lines) between its ends.
TEST(WriteLine, WidthOneHasNoGapsAtAnyAngle) {
    constexpr int SIZE = 41;
    constexpr double CENTRE = 20.5;
    constexpr double LENGTH = 17.0;
    for (int step = 0; step < 360; step += 3) {
        const double angle = step * std::numbers::pi / 180.0 + 0.01;
        const Point from{CENTRE, CENTRE};
        const Point to{CENTRE + LENGTH * std::cos(angle), CENTRE + LENGTH * std::sin(angle)};
        Surface surface = background(SIZE, SIZE);
        const Rect written = write_line(surface, from, to, 1, INK);
        expect_written_within(surface, written);
        std::vector<std::pair<int, int>> pixels;
        for (int y = 0; y < SIZE; ++y) {
            for (int x = 0; x < SIZE; ++x) {
                if (inked(surface, x, y)) pixels.emplace_back(x, y);
            }
        }
        ASSERT_FALSE(pixels.empty()) << step;
        // Flood over 8-neighbours from the first pixel reaches all of them.
        std::vector<bool> reached(pixels.size(), false);
        std::vector<std::size_t> stack{0};
        reached[0] = true;
        while (!stack.empty()) {
            const auto [x, y] = pixels[stack.back()];
            stack.pop_back();
            for (std::size_t k = 0; k < pixels.size(); ++k) {
                if (!reached[k] && std::abs(pixels[k].first - x) <= 1 &&
                    std::abs(pixels[k].second - y) <= 1) {
                    reached[k] = true;
                    stack.push_back(k);
                }
            }
        }
        for (std::size_t k = 0; k < pixels.size(); ++k) {
            ASSERT_TRUE(reached[k]) << "angle " << step << ": gap before " << pixels[k].first
                                    << ", " << pixels[k].second;
        }
        // Long enough along its major axis: no row or column skipped.
        const bool steep = std::abs(to.y - from.y) > std::abs(to.x - from.x);
        const double span = steep ? std::abs(to.y - from.y) : std::abs(to.x - from.x);
        const int extent = steep ? written.height : written.width;
        EXPECT_GE(extent, static_cast<int>(span) - 1) << step;
    }
}

TEST(WriteLine, ZeroLengthWritesASquareOfTheWidth) {
    Surface surface = background(10, 10);
    // Centres in [3.5, 6.5) on both axes: pixels 3..5.
    EXPECT_EQ(write_line(surface, {5, 5}, {5, 5}, 3, INK), (Rect{3, 3, 3, 3}));
    EXPECT_EQ(inked_count(surface), 9);
    EXPECT_TRUE(write_line(surface, {1, 1}, {8, 8}, 0, INK).empty());
}

TEST(WriteLine, HorizontalBandIsWidthPixelsHighWithFlatEnds) {
    Surface surface = background(12, 12);
    // Centred on y = 6 with width 4: centres in [4, 8), rows 4..7; x in [2, 9): 2..8.
    EXPECT_EQ(write_line(surface, {2, 6}, {9, 6}, 4, INK), (Rect{2, 4, 7, 4}));
    EXPECT_EQ(inked_count(surface), 28);
}

}  // namespace
}  // namespace gfx
