/*
 * Checks the integer pixel arithmetic against real-number formulas, exhaustively where inputs are
 * bytes or 16-bit values and with picked cases elsewhere. rounded_div255 is the reference for the
 * division and for the kernels built on it, while blending computes its own quotient. The tests
 * share no state, so their order doesn't matter.
 */
#include "gfx/pixel_ops.h"

#include <gtest/gtest.h>

#include <cmath>

namespace gfx {
namespace {

// The plain real-number formulas the kernels must round exactly as stated.
std::uint32_t rounded_div255(double x) {
    // An integer x never lands on a tie, as 255 is odd: 127 gives 0 and 128 gives 1.
    return static_cast<std::uint32_t>(std::floor(x / 255.0 + 0.5));
}

TEST(PixelOps, Div255RoundsHalfUpOverTheWholeSixteenBitRange) {
    for (std::uint32_t x = 0; x <= 65535; ++x) {
        ASSERT_EQ(div255(x), rounded_div255(x)) << "x = " << x;
    }
}

TEST(PixelOps, Div255MatchesTheHighMultiplyFormTheVectorKernelsUse) {
    // (x + 128) * 257 >> 16, on the products of two bytes that the blends form.
    for (std::uint32_t x = 0; x <= 255 * 255; ++x) {
        // At the top of this range x + 128 is 65153, which still fits in 16 bits.
        ASSERT_EQ(div255(x), ((x + 128) * 257) >> 16) << "x = " << x;
    }
}

TEST(PixelOps, EightBitKernelsFollowThePlainFormulas) {
    // The counters are int because a std::uint8_t would wrap from 255 to 0 and never end the loop.
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            const auto ua = static_cast<std::uint8_t>(a);
            const auto ub = static_cast<std::uint8_t>(b);
            ASSERT_EQ(effective_alpha(ua, ub), rounded_div255(a * b));
            ASSERT_EQ(multiply_channel(ua, ub), rounded_div255(a * b));
            // The unsigned subtraction can't wrap, since a * b / 255 never exceeds the smaller
            // input: 128 with 128 gives 256 - 64 = 192.
            ASSERT_EQ(alpha_union(ua, ub),
                      static_cast<std::uint32_t>(a + b) - rounded_div255(a * b));
            ASSERT_LE(alpha_union(ua, ub), 255);
            ASSERT_GE(alpha_union(ua, ub), std::max(a, b));
        }
    }
}

TEST(PixelOps, BlendChannelFollowsThePlainFormulaForEveryInput) {
    for (int alpha = 0; alpha < 256; ++alpha) {
        for (int src = 0; src < 256; ++src) {
            for (int dst = 0; dst < 256; ++dst) {
                // The sum is rounded once. For src 1, dst 200, alpha 127 it is 100.89, so 101;
                // rounding each product separately would give 0 + 100.
                const double exact = (src * alpha + dst * (255.0 - alpha)) / 255.0;
                const auto got =
                    blend_channel(static_cast<std::uint8_t>(src), static_cast<std::uint8_t>(dst),
                                  static_cast<std::uint8_t>(alpha));
                ASSERT_EQ(got, static_cast<int>(std::floor(exact + 0.5)))
                    << src << " over " << dst << " at " << alpha;
            }
        }
    }
}

TEST(PixelOps, BlendOverAlphaTakesTheSourceIntoAnEmptyPixel) {
    const std::uint32_t source = pack({200, 100, 50, 77});
    // The result's alpha is the argument 90, not the source's own 77, and the hidden colour 9, 9,
    // 9 doesn't bleed in.
    EXPECT_EQ(blend_over_alpha(source, pack({9, 9, 9, 0}), 90), pack({200, 100, 50, 90}));
    // Alpha 0 leaves any destination alone, empty or not.
    EXPECT_EQ(blend_over_alpha(source, pack({9, 9, 9, 0}), 0), pack({9, 9, 9, 0}));
    EXPECT_EQ(blend_over_alpha(source, pack({9, 8, 7, 6}), 0), pack({9, 8, 7, 6}));
    // Otherwise colours blend and alphas unite.
    EXPECT_EQ(blend_over_alpha(pack({255, 0, 0, 0}), pack({0, 0, 255, 128}), 128),
              pack({128, 0, 127, 192}));
}

TEST(PixelOps, ToPixelTruncatesTowardZeroAndClampsTheUnrepresentable) {
    struct Case {
        double position;
        int pixel;
    };
    // -0.7 tells truncation from floor, which would give -1.
    const Case cases[] = {{0.0, 0},
                          {0.99, 0},
                          {-0.7, 0},
                          {-1.5, -1},
                          {-1.0, -1},
                          {2.999, 2},
                          {1e300, 1 << 30},
                          {-1e300, -(1 << 30)},
                          {NAN, 0},
                          {INFINITY, 1 << 30},
                          {-INFINITY, -(1 << 30)}};
    for (const Case& c : cases) EXPECT_EQ(to_pixel(c.position), c.pixel) << c.position;
}

TEST(PixelOps, FloorDivRoundsTowardNegativeInfinity) {
    EXPECT_EQ(floor_div(7, 2), 3);
    EXPECT_EQ(floor_div(-7, 2), -4);
    // An exact quotient must not be lowered by the correction that takes -3.5 to -4.
    EXPECT_EQ(floor_div(-8, 2), -4);
    EXPECT_EQ(floor_div(7, -2), -4);
    EXPECT_EQ(floor_div(0, 3), 0);
}

}  // namespace
}  // namespace gfx
