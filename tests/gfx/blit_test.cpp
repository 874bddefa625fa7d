/*
 * Draws with blit, blit_centred, blend_color and blit_multiply on small surfaces and reads the
 * pixels back. Expected values come from worked arithmetic, from a pixel-by-pixel model inside the
 * test, or from a second call that must give the same picture. The tests share only constants and
 * two helpers, and the random ones seed their own engine, so neither order nor repetition changes
 * their data. A const Surface still lets its pixels be drawn on, so a test that compares before
 * with after must take its copy or pixel list ahead of the draw.
 */
#include "gfx/blit.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "gfx/pixel_ops.h"
#include "gfx/surface.h"

namespace gfx {
namespace {

// Alpha 128 is just over half: it weighs the source by 128 and the destination by 127, which is
// why blends over BLUE give 128 red and 127 blue.
constexpr Rgba RED_HALF{255, 0, 0, 128};
constexpr Rgba BLUE{0, 0, 255, 255};

Surface filled(int width, int height, PixelFormat format, Rgba color) {
    Surface surface = Surface::create(width, height, format);
    surface.fill(color);
    return surface;
}

// Every pixel of `surface` as a list, row by row.
std::vector<Rgba> pixels_of(const SurfaceView& surface) {
    // The list carries no width or height, so comparing two lists checks the sizes only through
    // the total pixel count.
    std::vector<Rgba> pixels;
    for (int y = 0; y < surface.height(); ++y) {
        for (int x = 0; x < surface.width(); ++x) pixels.push_back(surface.pixel(x, y));
    }
    return pixels;
}

TEST(Blit, PerPixelAlphaOverOpaqueBlendsEachChannel) {
    const Surface source = filled(1, 1, PixelFormat::Alpha, RED_HALF);
    const Surface screen = filled(1, 1, PixelFormat::Opaque, BLUE);
    blit(source, screen, 0, 0);
    // 255 * 128 / 255 = 128; 255 * 127 / 255 = 127; the result stays opaque.
    EXPECT_EQ(screen.pixel(0, 0), (Rgba{128, 0, 127, 255}));
}

TEST(Blit, SurfaceAlphaMultipliesPixelAlpha) {
    const Surface source = filled(1, 1, PixelFormat::Alpha, {200, 100, 0, 128});
    const Surface screen = filled(1, 1, PixelFormat::Opaque, {0, 0, 0, 255});
    blit(source.view().with_alpha(128), screen, 0, 0);
    // Effective alpha round(128 * 128 / 255) = 64; 200 * 64 / 255 = 50.2, 100 * 64 / 255 = 25.1.
    EXPECT_EQ(screen.pixel(0, 0), (Rgba{50, 25, 0, 255}));
}

// Alpha 51 is exactly a fifth of 255, so each expected value is a whole number and the rounding
// rule plays no part here.
TEST(Blit, OpaqueSourceWithSurfaceAlphaBlendsAtThatAlpha) {
    const Surface source = filled(2, 1, PixelFormat::Opaque, {255, 255, 255, 255});
    const Surface screen = filled(2, 1, PixelFormat::Opaque, {0, 100, 200, 255});
    blit(source.view().with_alpha(51), screen, 0, 0);
    // 255 * 51 / 255 + d * 204 / 255: 51, 131, 211.
    EXPECT_EQ(screen.pixel(1, 0), (Rgba{51, 131, 211, 255}));
}

TEST(Blit, BlendColorMatchesBlittingAFilledSurface) {
    // A varied destination, wider than any vector width, with a ragged tail.
    const Rgb veil{198, 208, 222};
    // 0 and 255 are the ends, where a blend must leave the destination alone or replace it; 1 is
    // the weakest blend that is not nothing.
    for (const int alpha : {0, 1, 84, 120, 255}) {
        SCOPED_TRACE(alpha);
        const Surface expected = Surface::create(37, 3, PixelFormat::Opaque);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 37; ++x) {
                // The channels stay in range without wrapping: 7 * 36 = 252, 90 * 2 = 180 and 255
                // - 5 * 36 = 75.
                expected.set_pixel(
                    x, y,
                    {static_cast<std::uint8_t>(7 * x), static_cast<std::uint8_t>(90 * y),
                     static_cast<std::uint8_t>(255 - 5 * x), 255});
            }
        }
        // Copied before either draw, so that both routes start from the same pixels; `expected` is
        // itself the target of the blit below.
        const Surface actual = Surface::copy_of(expected);
        const Surface source = filled(37, 3, PixelFormat::Opaque, with_alpha(veil, 255));
        blit(source.view().with_alpha(static_cast<std::uint8_t>(alpha)), expected, 0, 0);
        blend_color(actual, veil, static_cast<std::uint8_t>(alpha));
        EXPECT_EQ(pixels_of(actual), pixels_of(expected));
    }
}

TEST(Blit, OpaqueSourceAtFullStrengthReplacesAndMakesAlphaDestinationsOpaque) {
    const Surface source = filled(1, 1, PixelFormat::Opaque, {10, 20, 30, 255});
    const Surface band = filled(1, 1, PixelFormat::Alpha, {1, 2, 3, 40});
    blit(source, band, 0, 0);
    EXPECT_EQ(band.pixel(0, 0), (Rgba{10, 20, 30, 255}));
}

// A destination pixel with alpha 0 has no colour to contribute, so the source colour must arrive
// undimmed: red stays 200 rather than 200 * 90 / 255 = 71.
TEST(Blit, EmptyAlphaDestinationTakesTheSourcePixelOutright) {
    const Surface source = filled(1, 1, PixelFormat::Alpha, {200, 100, 50, 90});
    // Left unfilled on purpose: the expected values hold only if a new Alpha surface starts with
    // alpha 0.
    const Surface band = Surface::create(1, 1, PixelFormat::Alpha);
    blit(source.view().with_alpha(255), band, 0, 0);
    EXPECT_EQ(band.pixel(0, 0), (Rgba{200, 100, 50, 90}));
    // With surface alpha, the pixel takes the effective alpha: round(90 * 170 / 255) = 60.
    const Surface other = Surface::create(1, 1, PixelFormat::Alpha);
    blit(source.view().with_alpha(170), other, 0, 0);
    EXPECT_EQ(other.pixel(0, 0), (Rgba{200, 100, 50, 60}));
}

// Colour is weighted by the source alpha alone, as over an opaque destination: red is 255 * 128 /
// 255 = 128. Dividing by the united alpha instead would give 255 * 128 / 192 = 170.
TEST(Blit, AlphaDestinationBlendsColourAndUnitesAlpha) {
    const Surface source = filled(1, 1, PixelFormat::Alpha, RED_HALF);
    const Surface band = filled(1, 1, PixelFormat::Alpha, {0, 0, 255, 128});
    blit(source, band, 0, 0);
    // Alpha: 128 + 128 - round(128 * 128 / 255) = 192.
    EXPECT_EQ(band.pixel(0, 0), (Rgba{128, 0, 127, 192}));
}

TEST(Blit, TransparentSourcePixelsLeaveEveryDestinationUnchanged) {
    for (PixelFormat format : {PixelFormat::Opaque, PixelFormat::Alpha}) {
        // 19 pixels wide so both the vector body and the tail see them.
        const Surface source = filled(19, 3, PixelFormat::Alpha, {255, 255, 255, 0});
        const Surface destination = filled(19, 3, format, {9, 99, 199, 77});
        // Read back from the surface rather than built from the fill colour, so the test does not
        // depend on what an Opaque surface keeps of the alpha 77.
        const std::vector<Rgba> before = pixels_of(destination);
        blit(source, destination, 0, 0);
        // The second way to be transparent: solid pixels under a surface alpha of 0. The temporary
        // surface lives until the end of the full expression, so its view is usable for the whole
        // call.
        blit(filled(19, 3, PixelFormat::Alpha, {255, 0, 0, 255}).view().with_alpha(0), destination,
             0, 0);
        EXPECT_EQ(pixels_of(destination), before);
    }
}

// The blit of a 3 x 2 source onto a 4 x 4 destination, placed at (x, y),
// against a pixel-by-pixel model: which destination pixels change, and to what.
TEST(Blit, ClipsOnEverySideAndAtNegativePositions) {
    // Besides partial overlaps, the list has positions that only touch an edge from outside, such
    // as (-3, 0) and (0, 4), where nothing may be drawn, and (3, 3), where a single pixel remains.
    const int positions[][2] = {{0, 0},  {2, 1},  {3, 3},  {-1, 0}, {-2, -1}, {0, -1},
                                {1, 3},  {-3, 0}, {4, 0},  {0, 4},  {0, -2},  {-5, -5},
                                {2, -1}, {-1, 3}, {3, -1}, {1, 1}};
    for (const auto& [x, y] : positions) {
        Surface source = Surface::create(3, 2, PixelFormat::Opaque);
        for (int sy = 0; sy < 2; ++sy) {
            for (int sx = 0; sx < 3; ++sx) {
                // Each source pixel encodes its own coordinates, so a clip that starts reading at
                // the wrong row or column shows up as a wrong colour, not just a wrong shape.
                source.set_pixel(sx, sy,
                                 {static_cast<std::uint8_t>(10 + sx),
                                  static_cast<std::uint8_t>(20 + sy), 0, 255});
            }
        }
        const Surface destination = filled(4, 4, PixelFormat::Opaque, {1, 1, 1, 255});
        blit(source, destination, x, y);
        for (int dy = 0; dy < 4; ++dy) {
            for (int dx = 0; dx < 4; ++dx) {
                // Maps the destination pixel back to the source. At (-2, -1), destination (0, 0)
                // takes source (2, 1), so it must read {12, 21, 0}.
                const int sx = dx - x;
                const int sy = dy - y;
                const bool covered = sx >= 0 && sx < 3 && sy >= 0 && sy < 2;
                const Rgba expected = covered ? Rgba{static_cast<std::uint8_t>(10 + sx),
                                                     static_cast<std::uint8_t>(20 + sy), 0, 255}
                                              : Rgba{1, 1, 1, 255};
                ASSERT_EQ(destination.pixel(dx, dy), expected)
                    << "at (" << x << ", " << y << "), pixel " << dx << ", " << dy;
            }
        }
    }
}

TEST(Blit, RealPositionsTruncateTowardZero) {
    struct Case {
        double x;
        int expected_x;
    };
    // The negative fractions tell truncation from floor, which would give -1 and -2; 0.99 and 1.5
    // tell it from rounding to nearest, which would give 1 and 2.
    const Case cases[] = {{-0.7, 0}, {-1.5, -1}, {0.99, 0}, {1.5, 1}, {-1.0, -1}};
    for (const Case& c : cases) {
        const Surface source = filled(2, 1, PixelFormat::Opaque, {255, 0, 0, 255});
        const Surface truncated = filled(4, 1, PixelFormat::Opaque, {0, 0, 0, 255});
        const Surface whole = filled(4, 1, PixelFormat::Opaque, {0, 0, 0, 255});
        // The real position must draw what the whole one draws. For -1.5 and -1, that is a red
        // column 0 alone, since the source is two pixels wide.
        blit(source, truncated, c.x, 0.0);
        blit(source, whole, c.expected_x, 0);
        EXPECT_EQ(pixels_of(truncated), pixels_of(whole)) << c.x;
    }
}

TEST(Blit, CentredUsesFloorDivisionOfTheSize) {
    // Top-left at (int(x) - w // 2, int(y) - h // 2): 3 x 2 at (2.9, 1.2) lands at (1, 0).
    const Surface source = filled(3, 2, PixelFormat::Opaque, {255, 255, 255, 255});
    const Surface destination = filled(5, 4, PixelFormat::Opaque, {0, 0, 0, 255});
    blit_centred(source, destination, 2.9, 1.2);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 5; ++x) {
            const bool covered = x >= 1 && x <= 3 && y <= 1;
            EXPECT_EQ(destination.pixel(x, y).r, covered ? 255 : 0) << x << ", " << y;
        }
    }
    // Negative centres truncate toward zero first: int(-0.5) = 0, so 0 - 1 = -1.
    const Surface single = filled(3, 1, PixelFormat::Opaque, {0, 0, 0, 255});
    // The top is 0 - 1 = -1 too, so the source's second row lands on the only row here. Column 1
    // decides the case: flooring -0.5 to -1 would put the left edge at -2 and leave that pixel
    // black.
    blit_centred(source, single, -0.5, 0.0);
    EXPECT_EQ(single.pixel(0, 0).r, 255);
    EXPECT_EQ(single.pixel(1, 0).r, 255);
    EXPECT_EQ(single.pixel(2, 0).r, 0);
}

TEST(Blit, SubViewsSharePixelsWithTheirSurface) {
    const Surface screen = filled(6, 5, PixelFormat::Opaque, {0, 0, 0, 255});
    // The window covers columns 2 to 4 and rows 1 to 2 of the screen.
    const SurfaceView window = screen.view().sub({2, 1, 3, 2});
    // The source reaches past the window on all four sides, so only the window's own bounds can
    // keep the rest of the screen black.
    blit(filled(10, 10, PixelFormat::Opaque, {7, 7, 7, 255}), window, -1, -1);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 6; ++x) {
            const bool inside = x >= 2 && x < 5 && y >= 1 && y < 3;
            EXPECT_EQ(screen.pixel(x, y).r, inside ? 7 : 0) << x << ", " << y;
        }
    }
    // A sub view used as a source reads the same pixels.
    screen.set_pixel(3, 2, {99, 0, 0, 255});
    // Screen (3, 2) less the window's origin (2, 1) is (1, 1). The window was made before the
    // write, so seeing 99 shows that it holds no pixels of its own.
    EXPECT_EQ(window.pixel(1, 1).r, 99);
}

TEST(Blit, CopyKeepsPixelsAndSurfaceAlpha) {
    Surface source = filled(2, 2, PixelFormat::Alpha, {1, 2, 3, 4});
    source.set_alpha(33);
    const Surface copy = source.copy();
    EXPECT_EQ(copy.alpha(), 33);
    EXPECT_EQ(copy.format(), PixelFormat::Alpha);
    EXPECT_EQ(pixels_of(copy), pixels_of(source));
    // New storage: changing the copy leaves the source alone.
    copy.set_pixel(0, 0, {9, 9, 9, 9});
    EXPECT_EQ(source.pixel(0, 0), (Rgba{1, 2, 3, 4}));
    // Takes the right column only, and the alpha comes from the view that is passed, 5, not from
    // the surface behind it, 33.
    const Surface part = Surface::copy_of(source.view().sub({1, 0, 1, 2}).with_alpha(5));
    EXPECT_EQ(part.width(), 1);
    EXPECT_EQ(part.alpha(), 5);
}

TEST(Blit, WholeRowsMatchThePerPixelFormulaAtEveryWidth) {
    // Surface-level check of the kernel dispatch: random pixels, widths that
    // exercise vector bodies and tails, and a sub view with an odd offset.
    std::mt19937 engine(21);
    auto random_byte = [&] { return static_cast<std::uint8_t>(engine() & 0xFFu); };
    for (int width : {1, 7, 8, 9, 31, 40}) {
        for (const std::uint8_t strength : std::vector<std::uint8_t>{255, 200, 3}) {
            Surface source = Surface::create(width, 3, PixelFormat::Alpha);
            Surface screen = Surface::create(width + 3, 3, PixelFormat::Opaque);
            for (int y = 0; y < 3; ++y) {
                for (int x = 0; x < width; ++x) {
                    // Fully clear and fully solid pixels recur next to each other among random
                    // ones, so any shortcut for 0 or 255 has to work in the middle of a mixed run.
                    const std::uint8_t alpha =
                        (x % 5 == 0) ? 0 : (x % 5 == 1 ? 255 : random_byte());
                    source.set_pixel(x, y, {random_byte(), random_byte(), random_byte(), alpha});
                }
                for (int x = 0; x < width + 3; ++x) {
                    screen.set_pixel(x, y, {random_byte(), random_byte(), random_byte(), 255});
                }
            }
            // The blend formula needs the destination as it was, and the blit below overwrites it.
            const Surface before = screen.copy();
            // Source column x lands on screen column x + 3, which is the shift used in the checks
            // below.
            blit(source.view().with_alpha(strength), screen.view().sub({3, 0, width, 3}), 0, 0);
            for (int y = 0; y < 3; ++y) {
                for (int x = 0; x < width; ++x) {
                    const std::uint8_t alpha = effective_alpha(source.pixel(x, y).a, strength);
                    const std::uint32_t expected = blend_over_opaque(
                        pack(source.pixel(x, y)), pack(before.pixel(x + 3, y)), alpha);
                    ASSERT_EQ(pack(screen.pixel(x + 3, y)), expected) << width << " " << x;
                }
                // The columns left of the sub view must survive; a row write that began too early
                // would show here.
                for (int x = 0; x < 3; ++x) ASSERT_EQ(screen.pixel(x, y), before.pixel(x, y));
            }
        }
    }
}

TEST(Blit, ClippedToAnyRectangleWritesExactlyTheUnclippedPixelsThere) {
    // Random sources and screens; positions off every edge, including
    // negative real ones that truncate toward zero (so a clip must not be
    // applied to the real position); clips of one row, the bands of a frame,
    // one larger than the screen and one off it.
    std::mt19937 engine(33);
    auto random_surface = [&](int width, int height, PixelFormat format) {
        Surface surface = Surface::create(width, height, format);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                surface.set_pixel(x, y, unpack(static_cast<std::uint32_t>(engine())));
        }
        return surface;
    };
    constexpr int W = 23;
    constexpr int H = 17;
    const Surface screen = random_surface(W, H, PixelFormat::Opaque);
    const Surface sprite = random_surface(9, 6, PixelFormat::Alpha);
    const Surface solid = random_surface(9, 6, PixelFormat::Opaque);
    // Rectangles that overhang are cut by the intersection below: {0, 14, W, 8} keeps rows 14 to
    // 16, and {0, H, W, 3} keeps nothing, so that draw must leave the screen as it was.
    const Rect clips[] = {{0, 0, W, 1}, {0, 5, W, 4}, {0, 14, W, 8}, {-3, -2, W + 9, H + 9},
                          {4, 3, 7, 5}, {0, H, W, 3}, {0, 0, W, H}};
    // (19.9, -5.8) becomes (19, -5) in a plain blit, where a 9 x 6 source shows just four columns
    // of its last row.
    const double positions[][2] = {{3.7, 2.9}, {-2.6, -1.5}, {-0.4, 12.2}, {19.9, -5.8}, {0, 0}};
    enum class Op { Blit, Centred, Color };
    for (const Op op : {Op::Blit, Op::Centred, Op::Color}) {
        // The four views pair per-pixel alpha and opaque sources with and without a surface alpha.
        // Op::Color uses only the alpha of these views and ignores the position.
        for (const SurfaceView& source : {sprite.view(), sprite.view().with_alpha(77),
                                          solid.view().with_alpha(140), solid.view()}) {
            for (const auto& position : positions) {
                const auto draw = [&](const SurfaceView& onto, const Rect* clip) {
                    const double x = position[0];
                    const double y = position[1];
                    if (op == Op::Blit) {
                        // The clipped form is given whole positions, truncated before any clip
                        // offset comes in. Taking the clip's x = 4 from 3.7 first would give -0.3,
                        // which truncates to 0, while 3 - 4 is -1: a shift of one pixel.
                        clip ? blit(source, onto, to_pixel(x), to_pixel(y), *clip)
                             : blit(source, onto, x, y);
                    } else if (op == Op::Centred) {
                        clip ? blit_centred(source, onto, x, y, *clip)
                             : blit_centred(source, onto, x, y);
                    } else {
                        clip ? blend_color(onto, {198, 208, 222}, source.alpha(), *clip)
                             : blend_color(onto, {198, 208, 222}, source.alpha());
                    }
                };
                // The unclipped drawing is made once for each operation, source and position, and
                // serves as the reference for all the clips.
                const Surface whole = screen.copy();
                draw(whole, nullptr);
                for (const Rect& clip : clips) {
                    // A new copy for each clip, so that pixels drawn under an earlier clip cannot
                    // pass for ones drawn under this one.
                    const Surface clipped = screen.copy();
                    draw(clipped, &clip);
                    const Rect inside = intersect(clip, clipped.view().bounds());
                    for (int y = 0; y < H; ++y) {
                        for (int x = 0; x < W; ++x) {
                            const bool in = x >= inside.x && x < inside.x + inside.width &&
                                            y >= inside.y && y < inside.y + inside.height;
                            // Inside the clip the pixel must equal the unclipped result exactly,
                            // blending included; outside it must still be the original screen.
                            ASSERT_EQ(clipped.pixel(x, y),
                                      in ? whole.pixel(x, y) : screen.pixel(x, y))
                                << "op " << static_cast<int>(op) << " at (" << position[0] << ", "
                                << position[1] << "), clip " << clip.x << "," << clip.y << " "
                                << clip.width << "x" << clip.height << ", pixel " << x << "," << y;
                        }
                    }
                }
            }
        }
    }
}

// The source alpha is a factor for the destination's alpha, not a weight for the colours: red
// stays 200 although the source alpha is only 51.
TEST(BlitMultiply, MultipliesEveryChannelIncludingAlpha) {
    const Surface source = filled(1, 1, PixelFormat::Alpha, {255, 128, 0, 51});
    const Surface band = filled(1, 1, PixelFormat::Alpha, {200, 200, 200, 200});
    blit_multiply(source, band, 0, 0);
    // 200 * 128 / 255 = 100.4; 200 * 51 / 255 = 40.
    EXPECT_EQ(band.pixel(0, 0), (Rgba{200, 100, 0, 40}));
}

TEST(BlitMultiply, OpaqueSourceCountsAsFullAlphaAndOpaqueDestinationsStayOpaque) {
    const Surface opaque_source = filled(1, 1, PixelFormat::Opaque, {128, 255, 0, 255});
    const Surface band = filled(1, 1, PixelFormat::Alpha, {100, 100, 100, 100});
    // 100 * 128 / 255 = 50.2 gives red 50, and alpha is 100 * 255 / 255 = 100.
    blit_multiply(opaque_source, band, 0, 0);
    EXPECT_EQ(band.pixel(0, 0), (Rgba{50, 100, 0, 100}));

    const Surface alpha_source = filled(1, 1, PixelFormat::Alpha, {255, 255, 255, 10});
    const Surface screen = filled(1, 1, PixelFormat::Opaque, {100, 100, 100, 255});
    // On an Alpha destination the source alpha of 10 would scale the alpha down; here it must stay
    // 255, and the white source leaves the colours at 100.
    blit_multiply(alpha_source, screen, 0, 0);
    EXPECT_EQ(screen.pixel(0, 0), (Rgba{100, 100, 100, 255}));
}

TEST(BlitMultiply, ClipsLikeBlit) {
    const Surface source = filled(3, 3, PixelFormat::Alpha, {0, 0, 0, 0});
    const Surface band = filled(3, 3, PixelFormat::Alpha, {50, 50, 50, 50});
    // The source covers columns 2 to 4 and rows -2 to 0, so only (2, 0) overlaps. Multiplying by
    // zero turns its alpha from 50 to 0, which marks exactly where the call wrote.
    blit_multiply(source, band, 2, -2);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            const bool covered = x == 2 && y == 0;
            EXPECT_EQ(band.pixel(x, y).a, covered ? 0 : 50) << x << ", " << y;
        }
    }
}

}  // namespace
}  // namespace gfx
