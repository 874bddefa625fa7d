/*
 * Pins down what a surface promises: which sizes it accepts, how its memory is aligned, what new
 * pixels hold, and how writes are clipped. Surfaces own the pixels, while views and sub-views
 * address the same memory through their own bounds and alpha, so several tests write through a
 * view and read back through the surface. The last test covers the rectangle arithmetic on its
 * own, including edges that reach INT_MAX.
 */
#include "gfx/surface.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <stdexcept>

namespace gfx {
namespace {

TEST(Surface, CreateRejectsNegativeAndOverflowingSizes) {
    // At four bytes a pixel the last pair asks for INT_MAX × 2^30 × 4, about 2^63 bytes. The size
    // has to be refused with length_error before any allocation is tried, as a bad_alloc would
    // fail the test.
    const int sizes[][2] = {{-1, 4}, {4, -1}, {INT_MIN, 1}, {INT_MAX, INT_MAX}, {INT_MAX, 1 << 30}};
    for (const auto& [width, height] : sizes) {
        EXPECT_THROW(Surface::create(width, height, PixelFormat::Alpha), std::length_error)
            << width << " x " << height;
    }
    // Zero is a valid size, unlike a negative one.
    const Surface empty = Surface::create(0, 0, PixelFormat::Opaque);
    EXPECT_EQ(empty.width(), 0);
    EXPECT_EQ(empty.height(), 0);
}

TEST(Surface, NewSurfacesAreClearOrOpaqueBlack) {
    const Surface clear = Surface::create(3, 2, PixelFormat::Alpha);
    const Surface black = Surface::create(3, 2, PixelFormat::Opaque);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(clear.pixel(x, y), (Rgba{0, 0, 0, 0}));
            EXPECT_EQ(black.pixel(x, y), (Rgba{0, 0, 0, 255}));
        }
    }
    // The surface's overall alpha is separate from the alpha in its pixels: it is 255 even where
    // each pixel is clear.
    EXPECT_EQ(clear.alpha(), 255);
}

TEST(Surface, RowsStartOnCacheLinesAndPitchCountsPixels) {
    const Surface surface = Surface::create(37, 5, PixelFormat::Opaque);
    EXPECT_GE(surface.pitch(), 37);
    for (int y = 0; y < 5; ++y) {
        // 64 bytes are 16 pixels, so with each row aligned the pitch must be a multiple of 16: at
        // least 48 for this width of 37.
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(surface.row(y)) % 64, 0u);
        if (y > 0) {
            EXPECT_EQ(surface.row(y) - surface.row(y - 1), surface.pitch());
        }
    }
}

TEST(Surface, SurfacesForOverwriteHoldEveryPixelWrittenAndCopyWhole) {
    // Small ones come from the heap, large ones (here 9.5 MB) are mapped on
    // their own, in huge pages where offered: either way rows are aligned,
    // every pixel holds what was written, and copies are exact.
    for (const auto& [w, h] : {std::pair{37, 5}, {1921, 1237}}) {
        const Surface surface = Surface::create_for_overwrite(w, h, PixelFormat::Opaque);
        // Asserted rather than expected, since the loops below write through raw row pointers and
        // would run out of bounds on a smaller surface.
        ASSERT_EQ(surface.width(), w);
        ASSERT_EQ(surface.height(), h);
        ASSERT_GE(surface.pitch(), w);
        for (int y = 0; y < h; ++y) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(surface.row(y)) % 64, 0u);
            for (int x = 0; x < w; ++x) {
                // The pattern peaks at 1920 · 7 + 1236 · 131 = 175356, which stays below the top
                // byte, so the alpha of 255 is kept. A const surface still gives writable rows.
                surface.row(y)[x] = 0xFF000000u | static_cast<std::uint32_t>(x * 7 + y * 131);
            }
        }
        const Surface copy = surface.copy();
        // One flag that stops at the first difference replaces some 2.4 million separate
        // expectations. The value is worked out again instead of read from the source, so a lost
        // write shows as well as a bad copy.
        bool same = true;
        for (int y = 0; y < h && same; ++y) {
            for (int x = 0; x < w && same; ++x) {
                same =
                    copy.row(y)[x] == (0xFF000000u | static_cast<std::uint32_t>(x * 7 + y * 131));
            }
        }
        EXPECT_TRUE(same) << w << "x" << h;
    }
}

// Large blocks are mapped on their own, their pixels at the start of the map:
// a huge-page boundary for those written whole at once, a page boundary for
// cleared ones. A block from the heap starts behind the heap's own header,
// off those boundaries.
TEST(Surface, LargeSurfacesAreMappedOnTheirOwn) {
    constexpr std::uintptr_t PAGE = 4096;
    constexpr std::uintptr_t HUGE_PAGE = 2 * 1024 * 1024;
    struct Case {
        int w;
        int h;
        bool for_overwrite;
        std::uintptr_t boundary;
    };
    // The boundary is what the address of row 0 must divide by. The smallest case takes 1024 · 257
    // · 4 = 1052672 bytes, exactly one page over 1 MiB.
    for (const Case c : {Case{1921, 1237, true, HUGE_PAGE}, Case{1920, 1080, false, PAGE},
                         // 1 MiB and some: mapped, but too small for huge pages.
                         Case{1024, 257, true, PAGE}}) {
        const Surface surface = c.for_overwrite
                                    ? Surface::create_for_overwrite(c.w, c.h, PixelFormat::Opaque)
                                    : Surface::create(c.w, c.h, PixelFormat::Opaque);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(surface.row(0)) % c.boundary, 0u)
            << c.w << "x" << c.h;
    }
}

TEST(Surface, OpaqueSurfacesKeepTheirAlphaByteAt255) {
    Surface surface = Surface::create(2, 2, PixelFormat::Opaque);
    surface.set_pixel(0, 0, {1, 2, 3, 4});
    // Rectangles are x, y, width, height: this one is the right column, both rows.
    surface.view().fill_rect({1, 0, 1, 2}, {5, 6, 7, 8});
    EXPECT_EQ(surface.pixel(0, 0), (Rgba{1, 2, 3, 255}));
    EXPECT_EQ(surface.pixel(1, 1), (Rgba{5, 6, 7, 255}));
    Surface band = Surface::create(1, 1, PixelFormat::Alpha);
    // A colour without alpha fills as fully opaque, even on a surface that has alpha.
    band.fill(Rgb{9, 9, 9});
    EXPECT_EQ(band.pixel(0, 0), (Rgba{9, 9, 9, 255}));
}

TEST(Surface, WritesOutsideTheSurfaceAreClippedAway) {
    const Surface surface = Surface::create(4, 3, PixelFormat::Alpha);
    surface.set_pixel(-1, 0, {1, 1, 1, 1});
    surface.set_pixel(4, 0, {1, 1, 1, 1});
    surface.set_pixel(0, 3, {1, 1, 1, 1});
    // Columns −2 to 1 and rows 2 to 10 are cut down to columns 0 and 1 of row 2, so just two
    // pixels become 7.
    surface.view().fill_rect({-2, 2, 4, 9}, {7, 7, 7, 7});
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            const bool filled = x < 2 && y == 2;
            EXPECT_EQ(surface.pixel(x, y).a, filled ? 7 : 0) << x << ", " << y;
        }
    }
}

TEST(Surface, SubViewsWindowTheSamePixels) {
    const Surface surface = Surface::create(5, 4, PixelFormat::Alpha);
    const SurfaceView window = surface.view().sub({1, 2, 3, 2});
    EXPECT_EQ(window.width(), 3);
    EXPECT_EQ(window.height(), 2);
    EXPECT_EQ(window.pitch(), surface.pitch());
    window.fill({4, 4, 4, 4});
    // In the surface this is (4, 2), a real pixel, so the window's own bounds have to stop the
    // write, not the surface's.
    window.set_pixel(3, 0, {9, 9, 9, 9});  // outside the window: ignored
    int filled = 0;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 5; ++x) filled += surface.pixel(x, y).a == 4 ? 1 : 0;
    }
    // The window is 3 × 2, hence six pixels.
    EXPECT_EQ(filled, 6);
    EXPECT_EQ(surface.pixel(4, 2).a, 0);
    EXPECT_EQ(window.with_alpha(12).alpha(), 12);
    // with_alpha returned a changed view and left this one as it was.
    EXPECT_EQ(window.alpha(), 255);
}

TEST(Rects, IntersectAndUnite) {
    struct Case {
        Rect a;
        Rect b;
        Rect intersection;
        Rect union_;
    };
    const Case cases[] = {
        {{0, 0, 4, 4}, {2, 2, 4, 4}, {2, 2, 2, 2}, {0, 0, 6, 6}},
        {{0, 0, 2, 2}, {2, 0, 2, 2}, {}, {0, 0, 4, 2}},  // touching edges do not overlap
        {{-3, -3, 2, 2}, {0, 0, 5, 5}, {}, {-3, -3, 8, 8}},
        {{1, 1, 0, 5}, {0, 0, 3, 3}, {}, {0, 0, 3, 3}},  // an empty operand is ignored
        {{INT_MAX - 1, 0, 1, 1}, {0, 0, INT_MAX, 1}, {INT_MAX - 1, 0, 1, 1}, {0, 0, INT_MAX, 1}},
    };
    for (const Case& c : cases) {
        // An empty intersection must equal a default Rect, not merely have no area. Both operand
        // orders are tried here, but only one for the union.
        EXPECT_EQ(intersect(c.a, c.b), c.intersection);
        EXPECT_EQ(intersect(c.b, c.a), c.intersection);
        EXPECT_EQ(unite(c.a, c.b), c.union_);
    }
}

}  // namespace
}  // namespace gfx
