/*
 * Tests the spark layer by stepping it on a 320 by 180 fixture and reading back its particle list,
 * its birth remainder and the screen. One step adds births, ages and moves the list and draws it,
 * so list and screen describe the same moment after each call. Expected values come from replaying
 * the random draws, from tables of the alpha, width and tail rules, and from a plain second
 * drawing of the same list.
 */
#include "layers/sparks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "camera/plate_anchors.h"
#include "gfx/blit.h"
#include "gfx/pixel_ops.h"
#include "support/test_plate.h"

namespace ravelmoor {
namespace {

using testing_support::same_pixels;

// A quarter of the 1280 that spark sizes are scaled from, which makes u below 0.25.
constexpr int W = 320;
constexpr int H = 180;

class SparksTest : public testing_support::CameraTest {
  protected:
    SparksTest() : CameraTest(W, H, 1.0) {}
};

TEST_F(SparksTest, EmissionFollowsTheFlicker) {
    struct Case {
        double flick;
        double dt;
        std::size_t births;
        // The fraction of a birth left over for the next step: 55.66 / 30 = 1.8553 gives one spark
        // and keeps 0.8553.
        double acc;
    };
    // Rates 55.66 per second at flicker 0.8, 62.1 at 1.0, 49.22 at 0.6.
    for (const Case c : {Case{0.8, 1.0 / 30, 1, 0.8553}, Case{0.8, 1.0 / 60, 0, 0.9277},
                         Case{1.0, 0.5, 31, 0.05}, Case{0.6, 0.5, 24, 0.61}}) {
        SCOPED_TRACE(testing::Message() << "flick " << c.flick << " dt " << c.dt);
        Sparks sparks(W, H);
        sparks.step(screen_, c.dt, 0.0, plate_, c.flick);
        // Newborns are aged by the whole dt, yet even 0.5 s is under the shortest life of 0.6 s,
        // so no birth has died before this count.
        EXPECT_EQ(sparks.parts().size(), c.births);
        EXPECT_NEAR(sparks.acc(), c.acc, 0.0001);
    }
}

TEST_F(SparksTest, NewbornIsAgedAndMovedWithItsWobbleBeforeItIsDrawn) {
    constexpr double FRAME_DT = 1.0 / 30;
    constexpr double T = 0.7;
    Sparks sparks(W, H);
    sparks.step(screen_, FRAME_DT, T, plate_, 0.8);
    ASSERT_EQ(sparks.parts().size(), 1u);

    // The seven draws of a birth, in their order, from the layer's seed.
    const double u = W / 1280.0;
    const ScreenPoint origin = plate_.to_screen(LANTERN_P.x, LANTERN_P.y);
    // Same seed and same order of draws as the layer; one draw added, dropped or swapped would
    // shift every value after it.
    gfx::Random rng(4242);
    const double theta = rng.uniform(0, 2 * std::numbers::pi);
    const double d = rng.uniform(0, 0.014 * W);
    const double vx = -(0.04 + 0.13 * rng.random()) * W;
    const double vy = -(0.008 + 0.05 * rng.random()) * H;
    // At least 0.6, so after one frame age / life is at most 0.056 and the head's alpha is still
    // capped at 255, as the pixel check at the end expects.
    const double life = rng.uniform(0.6, 1.7);
    const double s = rng.uniform(0.8, 2.4) * u;
    const gfx::Rgb colors[] = {{255, 190, 90}, {255, 140, 40}, {255, 220, 150}};
    const gfx::Rgb c = colors[rng.randrange(3)];

    const Spark& spark = sparks.parts()[0];
    // The wobble reads x after the move, so x has to be complete before y is worked out.
    const double x = origin.x + std::cos(theta) * d + vx * FRAME_DT;
    const double y =
        origin.y + std::sin(theta) * d * 0.7 + vy * FRAME_DT + 0.3 * std::sin(31 * T + 0.05 * x);
    EXPECT_EQ(spark.age, FRAME_DT);
    EXPECT_EQ(spark.vx, vx);
    EXPECT_EQ(spark.vy, vy);
    EXPECT_EQ(spark.life, life);
    EXPECT_EQ(spark.s, s);
    EXPECT_EQ(spark.c, c);
    EXPECT_DOUBLE_EQ(spark.x, x);
    EXPECT_DOUBLE_EQ(spark.y, y);
    // Its head is on screen in this same frame, at full strength.
    EXPECT_EQ(screen_.pixel(gfx::to_pixel(x), gfx::to_pixel(y)), gfx::with_alpha(c, 255));
}

TEST_F(SparksTest, ZeroDtOnlyWobbles) {
    Sparks sparks(W, H);
    for (int frame = 0; frame < 30; ++frame)
        sparks.step(screen_, 1.0 / 30, frame / 30.0, plate_, 0.8);
    // A copy from before the step, compared by index below: with dt 0 nothing is born or dies, so
    // the order holds.
    const std::vector<Spark> before = sparks.parts();
    ASSERT_FALSE(before.empty());
    constexpr double T = 5.25;
    sparks.step(screen_, 0.0, T, plate_, 1.0);
    ASSERT_EQ(sparks.parts().size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        const Spark& now = sparks.parts()[i];
        EXPECT_EQ(now.x, before[i].x);
        EXPECT_EQ(now.age, before[i].age);
        // The wobble is added to the stored y itself, so it builds up from step to step even while
        // time stands still.
        EXPECT_DOUBLE_EQ(now.y, before[i].y + 0.3 * std::sin(31 * T + 0.05 * before[i].x));
    }
}

TEST(SparkRules, AlphaWidthAndTail) {
    struct AlphaCase {
        double k;
        int streak;
        int head;
    };
    // The head is the streak's alpha plus 40, capped at 255: 215 reaches the cap, 212 gives 252.
    // From k = 0.98 the streak is at 0 while the head still shows at 40.
    for (const AlphaCase c :
         {AlphaCase{0.0, 235, 255}, AlphaCase{0.06, 215, 255}, AlphaCase{0.07, 212, 252},
          AlphaCase{0.5, 89, 129}, AlphaCase{0.979, 1, 41}, AlphaCase{0.98, 0, 40},
          AlphaCase{0.999, 0, 40}}) {
        SCOPED_TRACE(testing::Message() << "k " << c.k);
        const int a = spark_alpha(c.k);
        EXPECT_EQ(a, c.streak);
        EXPECT_EQ(spark_head_alpha(a), c.head);
    }
    // Sparks in the 320 wide fixture have s of at most 0.6, so widths above 1 are tested here
    // alone.
    struct WidthCase {
        double s;
        int width;
    };
    // s runs 0.8 to 2.4 at 1280 wide, up to 3.6 at 1920.
    for (const WidthCase c : {WidthCase{0.8, 1}, WidthCase{1.99, 1}, WidthCase{2.0, 2},
                              WidthCase{2.4, 2}, WidthCase{3.6, 3}}) {
        EXPECT_EQ(spark_width(c.s), c.width) << "s " << c.s;
    }
    Spark spark{};
    spark.x = 100;
    spark.y = 50;
    spark.vx = -200;
    spark.vy = -40;
    // The tail lies 0.03 s of travel behind the head: 100 + 200 * 0.03 = 106 and 50 + 40 * 0.03 =
    // 51.2.
    const gfx::Point tail = spark_tail(spark);
    EXPECT_DOUBLE_EQ(tail.x, 106);
    EXPECT_DOUBLE_EQ(tail.y, 51.2);
}

// The plain way: a fresh overlay, each living spark's streak and then its
// head written into it in list order, the overlay blitted whole.
void draw_sparks_plainly(const Sparks& sparks, const gfx::SurfaceView& screen) {
    const gfx::Surface overlay =
        gfx::Surface::create(screen.width(), screen.height(), gfx::PixelFormat::Alpha);
    for (const Spark& spark : sparks.parts()) {
        const int a = spark_alpha(spark.age / spark.life);
        const int width = spark_width(spark.s);
        gfx::write_line(overlay.view(), spark_tail(spark), {spark.x, spark.y}, width,
                        gfx::with_alpha(spark.c, static_cast<std::uint8_t>(a)));
        gfx::write_circle(overlay.view(), std::trunc(spark.x), std::trunc(spark.y), width,
                          gfx::with_alpha(spark.c, static_cast<std::uint8_t>(spark_head_alpha(a))));
    }
    // Writes replace what the overlay held, so overlapping sparks do not add up; blending happens
    // once, here.
    gfx::blit(overlay.view(), screen, 0, 0);
}

TEST_F(SparksTest, FramesMatchAFreshFullOverlay) {
    Sparks sparks(W, H);
    const gfx::Surface painting = testing_support::generated_painting(W, H);
    for (int frame = 0; frame < 120; ++frame) {
        const double t = frame / 30.0;
        // Repainting each frame leaves only the current sparks on the screen, which is what the
        // reference holds.
        gfx::blit(painting.view(), screen_.view(), 0, 0);
        sparks.step(screen_, 1.0 / 30, t, plate_, 0.8 + 0.2 * std::sin(t));
        if (frame % 15 != 14) continue;
        // The first check comes after 0.5 s, when no spark can have died yet and at least 27 have
        // been born, so the comparison never runs on a nearly empty list.
        ASSERT_GT(sparks.parts().size(), 20u);
        ASSERT_LE(sparks.parts().size(), MAX_SPARKS);
        gfx::Surface reference = painting.copy();
        draw_sparks_plainly(sparks, reference);
        ASSERT_TRUE(same_pixels(screen_, reference)) << "frame " << frame;
    }
}

}  // namespace
}  // namespace ravelmoor
