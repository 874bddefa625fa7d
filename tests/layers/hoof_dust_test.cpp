/*
 * Drives a dust layer through step() with chosen dt and surge values, then compares its motes,
 * carried credit and pixels with results worked out by hand. Within a step, births come before
 * ageing and moving, and drawing comes last, so parts() afterwards holds the motes just as they
 * were drawn. The fixture supplies screen_ and plate_; where pixels are compared, the plate is
 * stepped first, because the motes are laid over its picture. Exact comparisons rely on repeating
 * the layer's random draws in the same order.
 */
#include "layers/hoof_dust.h"

#include <gtest/gtest.h>

#include "camera/plate_anchors.h"
#include "gfx/blit.h"
#include "gfx/random.h"
#include "gfx/scale.h"
#include "support/test_plate.h"

namespace ravelmoor {
namespace {

using testing_support::same_pixels;

constexpr int W = 320;
constexpr int H = 180;

class HoofDustTest : public testing_support::CameraTest {
  protected:
    HoofDustTest() : CameraTest(W, H, 2.0) {}
};

TEST_F(HoofDustTest, SpritesAreFiveFixedSizes) {
    const HoofDust dust(3840, 2160);
    const int sides[] = {12, 20, 32, 48, 68};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(dust.sprites()[i].width(), sides[i]);
}

// The expected values fit a rate of 26 + 23.4·surge per second. At surge 0.5 that owes 37.7, so 37
// are born and 0.7 is carried. The shortest life is 1.2 s, so no mote expires within the
// one-second step.
TEST_F(HoofDustTest, SurgeRaisesTheEmissionRate) {
    struct Case {
        double surge;
        std::size_t births;  // in one second, all still alive
        double acc;
    };
    for (const Case c : {Case{0.0, 26, 0.0}, Case{1.0, 49, 0.4}, Case{0.5, 37, 0.7}}) {
        SCOPED_TRACE(testing::Message() << "surge " << c.surge);
        HoofDust dust(W, H);
        dust.step(screen_, 1.0, plate_, c.surge);
        EXPECT_EQ(dust.parts().size(), c.births);
        EXPECT_NEAR(dust.acc(), c.acc, 1e-9);
    }
}

TEST_F(HoofDustTest, NewbornIsAgedAndMovedOnceBeforeItIsDrawn) {
    constexpr double FRAME_DT = 1.0 / 30;
    HoofDust dust(W, H);
    dust.step(screen_, FRAME_DT, plate_, 0.0);
    EXPECT_TRUE(dust.parts().empty());  // 0.87 owed: nothing yet
    dust.step(screen_, FRAME_DT, plate_, 0.0);
    ASSERT_EQ(dust.parts().size(), 1u);

    // The seven draws of a birth, in their order, from the layer's seed.
    const double u = W / 1280.0;
    // Giving each draw its own statement fixes the order; swapping two would hand later values to
    // the wrong fields. The second frame brings the credit to 1.73, so exactly one birth has used
    // the generator.
    gfx::Random rng(53);
    const PlatePoint hoof = HOOVES[static_cast<std::size_t>(rng.randrange(2))];
    const ScreenPoint at = plate_.to_screen(hoof.x, hoof.y);
    const double x = at.x + rng.uniform(-14, 14) * u;
    const double y = at.y + rng.uniform(-4, 6) * u;
    const double vx = -(0.03 + 0.06 * rng.random()) * W;
    const double vy = -(0.004 + 0.016 * rng.random()) * H;
    const double life = rng.uniform(1.2, 2.4);
    const auto si = static_cast<int>(rng.randrange(5));

    const DustMote& mote = dust.parts()[0];
    EXPECT_EQ(mote.age, FRAME_DT);
    EXPECT_EQ(mote.vx, vx);
    EXPECT_EQ(mote.vy, vy);
    EXPECT_EQ(mote.life, life);
    EXPECT_EQ(mote.si, si);
    // One frame of motion is already included, at the birth velocity. Position allows for
    // rounding, while the directly drawn fields must match exactly.
    EXPECT_DOUBLE_EQ(mote.x, x + vx * FRAME_DT);
    EXPECT_DOUBLE_EQ(mote.y, y + vy * FRAME_DT);
}

TEST(HoofDustRules, AlphaRisesAndFallsAndSizeGrows) {
    struct AlphaCase {
        double k;
        int alpha;
    };
    // These values fit int(36·sin(πk)): k = 0.25 gives 25.46, cut to 25, and k = 0.008 gives 0.90,
    // cut to 0.
    for (const AlphaCase c : {AlphaCase{0.0, 0}, AlphaCase{0.008, 0}, AlphaCase{0.01, 1},
                              AlphaCase{0.5, 36}, AlphaCase{0.25, 25}, AlphaCase{0.999, 0}}) {
        EXPECT_EQ(HoofDust::mote_alpha(c.k), c.alpha) << "k " << c.k;
    }
    struct SizeCase {
        int side;
        double k;
        int grown;
    };
    // Growth is 1 + 1.6k, truncated: side 12 at k = 0.5 gives 21.6, so 21. The last case sits just
    // past k = 1/32, where growth exceeds 1.05 and scaling begins.
    for (const SizeCase c : {SizeCase{12, 0.03, 12}, SizeCase{12, 0.5, 21},
                             SizeCase{68, 0.999, 176}, SizeCase{20, 1.0 / 32 + 1e-9, 21}}) {
        EXPECT_EQ(HoofDust::grown_side(c.side, c.k), c.grown) << c.side << " at k " << c.k;
    }
}

// The plain way to draw a mote: a copy of its sprite carrying the frame's
// alpha, smooth-scaled to its grown size, centred at its position.
void draw_mote_plainly(const HoofDust& dust, const DustMote& mote, const gfx::SurfaceView& screen) {
    const double k = mote.age / mote.life;
    gfx::Surface copy = dust.sprites()[mote.si].copy();
    copy.set_alpha(static_cast<std::uint8_t>(HoofDust::mote_alpha(k)));
    const double g = 1 + 1.6 * k;
    if (std::abs(g - 1) > 0.05) {
        const int side = std::max(2, static_cast<int>(copy.width() * g));
        copy = gfx::scale(copy.view(), side, side, gfx::ScaleFilter::Smooth);
    }
    gfx::blit_centred(copy.view(), screen, mote.x, mote.y);
}

TEST_F(HoofDustTest, CachedScalesDrawWhatFreshCopiesWould) {
    HoofDust dust(W, H);
    for (int frame = 0; frame < 150; ++frame) {
        const double surge = frame > 60 ? 1.0 : 0.0;
        plate_.step(screen_, frame / 30.0);
        // Copied after the plate is drawn but before the dust, so both images start from the same
        // background.
        gfx::Surface reference = screen_.copy();
        dust.step(screen_, 1.0 / 30, plate_, surge);
        if (frame % 10 != 9) continue;
        SCOPED_TRACE(testing::Message() << "frame " << frame);
        ASSERT_FALSE(dust.parts().empty());
        ASSERT_LE(dust.parts().size(), MAX_MOTES);
        // List order matters here, since overlapping translucent motes blend differently when
        // swapped.
        for (const DustMote& mote : dust.parts()) draw_mote_plainly(dust, mote, reference);
        ASSERT_TRUE(same_pixels(screen_, reference));
    }
}

TEST_F(HoofDustTest, ZeroDtRedrawsTheMotesWhereTheyAre) {
    HoofDust dust(W, H);
    for (int frame = 0; frame < 20; ++frame) dust.step(screen_, 1.0 / 30, plate_, 0.0);
    const std::vector<DustMote> before = dust.parts();
    const double acc = dust.acc();
    // Surge 1.0 raises the rate, but zero dt still owes nothing, so the credit must stay exactly
    // equal.
    dust.step(screen_, 0.0, plate_, 1.0);
    ASSERT_EQ(dust.parts().size(), before.size());
    EXPECT_EQ(dust.acc(), acc);
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(dust.parts()[i].x, before[i].x);
        EXPECT_EQ(dust.parts()[i].y, before[i].y);
        EXPECT_EQ(dust.parts()[i].age, before[i].age);
    }
}

TEST_F(HoofDustTest, TheListNeverPassesItsCap) {
    HoofDust dust(W, H);
    std::size_t most = 0;
    for (int frame = 0; frame < 240; ++frame) {
        dust.step(screen_, 0.05, plate_, 1.0);
        most = std::max(most, dust.parts().size());
    }
    // Equality also proves that the run reached the cap; an upper bound alone would pass with too
    // few births.
    EXPECT_EQ(most, MAX_MOTES);
}

}  // namespace
}  // namespace ravelmoor
