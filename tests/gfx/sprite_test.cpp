/*
 * Checks a sprite against the surface it is built from: drawn onto equal backgrounds, both must
 * give identical pixels, and the sprite must hand its pixels back. Random pixels come from one
 * seeded engine, a copy is kept before they move into the sprite, and that copy is the reference
 * for the blits and for the rebuilt surface. One-colour and two-colour inputs both run, since the
 * sprite must call itself a mask for the first and not for the second.
 */
#include "gfx/sprite.h"

#include <gtest/gtest.h>

#include <random>

#include "gfx/blit.h"
#include "gfx/surface.h"

namespace gfx {
namespace {

// A 9 × 7 sprite with random alphas (some 0) in one colour, or, when
// `second` is given, with a few pixels of that other colour.
Surface sprite_pixels(std::mt19937& engine, Rgb color, std::optional<Rgb> second = {}) {
    Surface surface = Surface::create(9, 7, PixelFormat::Alpha);
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 9; ++x) {
            const auto alpha = static_cast<std::uint8_t>(engine() % 3 == 0 ? 0 : engine() % 256);
            const Rgb c = second && (x + y) % 5 == 0 ? *second : color;
            // Skipped pixels keep the cleared 0, 0, 0, 0 of a new surface, so even the one-colour
            // case holds black under zero alpha and must still count as a mask.
            if (alpha != 0) surface.set_pixel(x, y, {c.r, c.g, c.b, alpha});
        }
    }
    return surface;
}

TEST(Sprite, DrawsWhatItsPixelsDrawOntoEitherKindOfSurface) {
    std::mt19937 engine(3);
    struct Case {
        const char* what;
        Surface pixels;
        bool mask;
    };
    Case cases[] = {
        {"one colour", sprite_pixels(engine, {182, 192, 208}), true},
        {"two colours", sprite_pixels(engine, {182, 192, 208}, Rgb{250, 10, 0}), false}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Copied first, because the next line moves the pixels away.
        const Surface original = c.pixels.copy();
        const Sprite sprite(std::move(c.pixels));
        EXPECT_EQ(sprite.is_mask(), c.mask);
        for (const PixelFormat format : {PixelFormat::Opaque, PixelFormat::Alpha}) {
            for (const std::uint8_t alpha : {std::uint8_t{255}, std::uint8_t{77}}) {
                Surface expected = Surface::create(12, 10, format);
                for (int y = 0; y < 10; ++y) {
                    for (int x = 0; x < 12; ++x) {
                        expected.set_pixel(x, y,
                                           {static_cast<std::uint8_t>(20 * x),
                                            static_cast<std::uint8_t>(25 * y), 90,
                                            static_cast<std::uint8_t>(
                                                format == PixelFormat::Alpha ? 19 * x : 255)});
                    }
                }
                Surface actual = expected.copy();
                // Cuts on two sides: the 9 × 7 sprite at (4, 1) covers rows 1 to 7, of which the
                // clip keeps 2 to 6, and its last column falls at x = 12, past the edge.
                const Rect clip{0, 2, 12, 5};
                blit(original.view().with_alpha(alpha), expected, 4, 1, clip);
                blit(sprite, alpha, actual, 4, 1, clip);
                for (int y = 0; y < 10; ++y) {
                    for (int x = 0; x < 12; ++x) {
                        ASSERT_EQ(actual.pixel(x, y), expected.pixel(x, y))
                            << x << "," << y << " alpha " << int{alpha};
                    }
                }
            }
        }
        // The pixels come back as they were wherever they have some alpha.
        const Surface rebuilt = sprite.pixels();
        for (int y = 0; y < 7; ++y) {
            for (int x = 0; x < 9; ++x) {
                if (original.pixel(x, y).a != 0) {
                    EXPECT_EQ(rebuilt.pixel(x, y), original.pixel(x, y));
                }
                // Outside the if: a transparent pixel may lose its colour but must stay
                // transparent.
                EXPECT_EQ(rebuilt.pixel(x, y).a, original.pixel(x, y).a);
            }
        }
    }
}

}  // namespace
}  // namespace gfx
