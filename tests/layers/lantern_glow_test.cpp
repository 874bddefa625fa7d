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

// The ride starts with the flame at its mean and the halo part way into a
// breath; the sprites' alphas at that moment, pinned.
TEST(LanternGlow, AlphasAtTimeZero) {
    EXPECT_EQ(lantern_flicker(0.0), 0.8);
    EXPECT_EQ(LanternGlow::halo_alpha(0.0), 44);
    EXPECT_EQ(LanternGlow::core_alpha(0.0), 120);
}

// Over the flicker's whole period of 20π seconds, finely sampled: each signal
// keeps to the range its header gives and reaches both ends of it, the
// flicker averages 0.8, and both signals repeat with their periods.
TEST(LanternGlow, FlickerAndBreathCoverTheirRangesAndRepeat) {
    struct Range {
        double low = 1e9;
        double high = -1e9;
        void add(double v) {
            low = std::min(low, v);
            high = std::max(high, v);
        }
    };
    Range flicker;
    Range breathe;
    Range halo;
    Range core;
    double flicker_sum = 0;
    int samples = 0;
    constexpr double STEP = 0.0005;
    for (double t = 0; t < 20 * std::numbers::pi; t += STEP, ++samples) {
        flicker.add(lantern_flicker(t));
        flicker_sum += lantern_flicker(t);
        breathe.add(lantern_breathe(t));
        halo.add(LanternGlow::halo_alpha(t));
        core.add(LanternGlow::core_alpha(t));
    }
    EXPECT_NEAR(flicker.low, 0.6023, 0.0005);
    EXPECT_NEAR(flicker.high, 0.9992, 0.0005);
    EXPECT_NEAR(flicker_sum / samples, 0.8, 0.001);
    EXPECT_NEAR(breathe.low, 0.56, 1e-6);
    EXPECT_NEAR(breathe.high, 1.0, 1e-6);
    EXPECT_EQ(halo.low, 27);
    EXPECT_EQ(halo.high, 51);
    EXPECT_EQ(core.low, 90);
    EXPECT_EQ(core.high, 149);

    for (const double t : {0.0, 1.234, 17.5}) {
        EXPECT_NEAR(lantern_flicker(t + 20 * std::numbers::pi), lantern_flicker(t), 1e-9) << t;
        EXPECT_NEAR(lantern_breathe(t + 6.1), lantern_breathe(t), 1e-9) << t;
        // Half a breath later it is as far on the other side of its middle, 0.78.
        EXPECT_NEAR(lantern_breathe(t + 3.05) - 0.78, 0.78 - lantern_breathe(t), 1e-9) << t;
    }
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
