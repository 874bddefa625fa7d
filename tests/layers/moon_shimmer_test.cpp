/*
 * Checks the halo's alpha, size and placement against fixed values and a hand-made blit. Alpha
 * depends on the time passed in, so the sampled times need no continuous run. The plate must be
 * stepped before the halo, which is centred on the moon's current screen position.
 */
#include "layers/moon_shimmer.h"

#include <gtest/gtest.h>

#include "gfx/blit.h"
#include "support/test_plate.h"

namespace ravelmoor {
namespace {

TEST(MoonShimmer, BreathRunsFromSixToEighteenOver24Seconds) {
    struct Case {
        double t;
        int alpha;
    };
    // The values fit 12 − 6·cos(2πt/24), truncated: t = 3 gives 7.76, so 7.
    for (const Case c : {Case{0, 6}, Case{3, 7}, Case{6, 12}, Case{9, 16}, Case{12, 18},
                         Case{18, 12}, Case{24, 6}, Case{36, 18}}) {
        EXPECT_EQ(MoonShimmer::breath_alpha(c.t), c.alpha) << "t " << c.t;
    }
}

TEST(MoonShimmer, SpriteSizeFollowsTheWidthOnly) {
    struct Case {
        int w;
        int side;
    };
    // Sides are twice a truncated radius: 1920·0.13 = 249.6 gives 249, so 498.
    for (const Case c : {Case{1280, 332}, Case{1100, 286}, Case{1920, 498}, Case{15, 4}}) {
        EXPECT_EQ(MoonShimmer(c.w, 7).sprite().width(), c.side) << "width " << c.w;
    }
}

TEST(MoonShimmer, DrawsCentredOnTheMoonThroughTheCrop) {
    constexpr int W = 320;
    constexpr int H = 180;
    const testing_support::TestPlate painting;
    GallopPlate plate = painting.camera(W, H);
    MoonShimmer moon(W, H);
    for (const double t : {0.5, 12.0, 31.0}) {
        gfx::Surface screen = gfx::Surface::create(W, H, gfx::PixelFormat::Opaque);
        plate.step(screen, t);
        gfx::Surface reference = screen.copy();
        moon.step(screen, t, plate);
        gfx::Surface halo = moon.sprite().pixels();
        halo.set_alpha(static_cast<std::uint8_t>(MoonShimmer::breath_alpha(t)));
        const ScreenPoint at = plate.moon_screen();
        // 41 is half the sprite's side at width 320.
        gfx::blit(halo.view(), reference.view(), static_cast<int>(at.x) - 41,
                  static_cast<int>(at.y) - 41);
        EXPECT_TRUE(testing_support::same_pixels(screen, reference)) << "t " << t;
    }
    // The breath's alpha must not remain on the sprite after drawing.
    EXPECT_EQ(moon.sprite().alpha(), 255);
}

}  // namespace
}  // namespace ravelmoor
