#include "layers/lantern_glow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "camera/plate_anchors.h"
#include "gfx/blit.h"
#include "support/test_plate.h"

namespace ravelmoor {
namespace {

using testing_support::same_pixels;

TEST(LanternGlow, ValuesAtTimeZero) {
    EXPECT_EQ(lantern_flicker(0.0), 0.8);
    EXPECT_NEAR(lantern_breathe(0.0), 0.78 + 0.22 * std::sin(0.5), 1e-12);
    EXPECT_NEAR(lantern_breathe(0.0), 0.885, 0.001);
    EXPECT_EQ(LanternGlow::halo_alpha(0.0), 44);
    EXPECT_EQ(LanternGlow::core_alpha(0.0), 120);
}

TEST(LanternGlow, FlickerAndAlphasStayInTheirRanges) {
    // One whole period of the flicker, 20π seconds, finely sampled.
    double low = 2;
    double high = 0;
    int halo_low = 255;
    int halo_high = 0;
    int core_low = 255;
    int core_high = 0;
    for (double t = 0; t < 20 * std::numbers::pi; t += 0.0005) {
        const double f = lantern_flicker(t);
        low = std::min(low, f);
        high = std::max(high, f);
        halo_low = std::min(halo_low, LanternGlow::halo_alpha(t));
        halo_high = std::max(halo_high, LanternGlow::halo_alpha(t));
        core_low = std::min(core_low, LanternGlow::core_alpha(t));
        core_high = std::max(core_high, LanternGlow::core_alpha(t));
        const double b = lantern_breathe(t);
        ASSERT_TRUE(b >= 0.56 - 1e-12 && b <= 1.0 + 1e-12) << t;
    }
    EXPECT_GT(low, 0.6);
    EXPECT_NEAR(low, 0.6023, 0.0005);
    EXPECT_LT(high, 1.0);
    EXPECT_NEAR(high, 0.9992, 0.0005);
    EXPECT_GE(halo_low, 27);
    EXPECT_LE(halo_high, 51);
    EXPECT_GE(core_low, 90);
    EXPECT_LE(core_high, 149);
    EXPECT_EQ(core_high, 149);
    // It repeats after 20π seconds.
    EXPECT_NEAR(lantern_flicker(1.234 + 20 * std::numbers::pi), lantern_flicker(1.234), 1e-9);
}

TEST(LanternGlow, SpritesFollowTheScreenWidth) {
    struct Case {
        int w;
        int halo;
        int core;
    };
    for (const Case c : {Case{1280, 294, 132}, Case{1920, 440, 198}}) {
        const LanternGlow glow(c.w, 10);
        EXPECT_EQ(glow.halo().width(), c.halo);
        EXPECT_EQ(glow.core().width(), c.core);
    }
}

TEST(LanternGlow, DrawsHaloThenCoreOnTheLanternAndReturnsTheFlicker) {
    constexpr int W = 320;
    constexpr int H = 180;
    const testing_support::TestPlate painting;
    GallopPlate plate = painting.camera(W, H);
    const LanternGlow glow(W, H);
    for (const double t : {0.0, 3.7, 12.25}) {
        SCOPED_TRACE(testing::Message() << "t " << t);
        gfx::Surface screen = gfx::Surface::create(W, H, gfx::PixelFormat::Opaque);
        plate.step(screen, t);
        gfx::Surface reference = screen.copy();
        LanternGlow layer(W, H);
        EXPECT_EQ(layer.step(screen, t, plate), lantern_flicker(t));

        const ScreenPoint at = plate.to_screen(LANTERN_P.x, LANTERN_P.y);
        gfx::Surface halo = glow.halo().pixels();
        halo.set_alpha(static_cast<std::uint8_t>(LanternGlow::halo_alpha(t)));
        gfx::Surface core = glow.core().pixels();
        core.set_alpha(static_cast<std::uint8_t>(LanternGlow::core_alpha(t)));
        gfx::blit_centred(halo.view(), reference, at.x, at.y);
        gfx::blit_centred(core.view(), reference, at.x, at.y);
        EXPECT_TRUE(same_pixels(screen, reference));
    }
}

}  // namespace
}  // namespace ravelmoor
