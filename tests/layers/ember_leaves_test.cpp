/*
 * Tests a layer of drifting leaves from its layout to its finished frames. The count and starting
 * ranges depend on the screen size, each step moves the leaves and draws them, and leaves that
 * drift out come back at another edge. The outline of a single leaf is checked against worked
 * coordinates, and whole frames against a simple reference renderer that reads the leaf positions
 * after the step.
 */
#include "layers/ember_leaves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "gfx/blit.h"
#include "support/test_plate.h"

namespace ravelmoor {
namespace {

using testing_support::same_pixels;

TEST(EmberLeaves, CountFollowsTheScreenWidth) {
    struct Case {
        int w;
        int leaves;
    };
    // The counts fit 30 leaves per 1280 pixels, rounded down, but never under 18: 810 · 30 / 1280
    // = 18.98 gives 18, 811 gives 19.008 and so 19, while 320 would give 7.
    for (const Case c : {Case{320, 18}, Case{640, 18}, Case{810, 18}, Case{811, 19}, Case{1100, 25},
                         Case{1280, 30}, Case{1920, 45}, Case{3840, 90}}) {
        EXPECT_EQ(leaf_count(c.w), c.leaves) << "width " << c.w;
    }
    const EmberLeaves leaves(1100, 40);
    EXPECT_EQ(leaves.leaves().size(), 25u);
}

TEST(EmberLeaves, LayoutStartsWithinItsRanges) {
    constexpr int W = 1920;
    constexpr int H = 1080;
    // Speed and size scale with the width, here by 1.5, so wind runs from −24 to −10.5 and size
    // from 5.25 to 12. The start height and alpha do not scale.
    const double u = W / 1280.0;
    const EmberLeaves layer(W, H);
    for (const Leaf& leaf : layer.leaves()) {
        EXPECT_TRUE(leaf.bx >= 0 && leaf.bx < W);
        EXPECT_TRUE(leaf.y >= -20 && leaf.y < H);
        EXPECT_TRUE(leaf.wind >= -16 * u && leaf.wind < -7 * u);
        EXPECT_TRUE(leaf.s >= 3.5 * u && leaf.s < 8 * u);
        EXPECT_TRUE(leaf.a >= 140 && leaf.a <= 205);
    }
    // The same seed lays out the same leaves on every run.
    const EmberLeaves again(W, H);
    EXPECT_EQ(again.leaves().front().bx, layer.leaves().front().bx);
    EXPECT_EQ(again.leaves().back().a, layer.leaves().back().a);
}

TEST(LeafOutline, MatchesTheWorkedLeaf) {
    const auto points = leaf_outline(100, 200, 0, 4);
    // With s = 4 the half width is 0.55 · 4 = 2.2 and the half height 1.35 · 4 = 5.4. The points
    // go round from the tip at the top, and the left side mirrors the right.
    const gfx::Point expected[] = {{100, 194.6}, {102.2, 198.65}, {101, 202.43},
                                   {100, 205.4}, {99, 202.43},    {97.8, 198.65}};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_NEAR(points[i].x, expected[i].x, 1e-9) << "point " << i;
        EXPECT_NEAR(points[i].y, expected[i].y, 1e-9) << "point " << i;
    }
}

TEST(LeafOutline, StretchComesAfterTheTurn) {
    struct Case {
        double ang;
        double across;  // in units of s
        double down;
    };
    // Unstretched, the leaf is 1.1 by 2. Turned a quarter it is 2 across and 1.1 · 1.35 = 1.485
    // down; stretching before the turn would give 2.7 across and 1.1 down instead.
    for (const Case c : {Case{0, 1.1, 2.7}, Case{std::numbers::pi / 2, 2.0, 1.485}}) {
        const auto points = leaf_outline(0, 0, c.ang, 1);
        const auto [left, right] = std::minmax_element(points.begin(), points.end(),
                                                       [](auto& a, auto& b) { return a.x < b.x; });
        const auto [top, bottom] = std::minmax_element(points.begin(), points.end(),
                                                       [](auto& a, auto& b) { return a.y < b.y; });
        EXPECT_NEAR(right->x - left->x, c.across, 1e-9) << "ang " << c.ang;
        EXPECT_NEAR(bottom->y - top->y, c.down, 1e-9) << "ang " << c.ang;
    }
}

TEST(EmberLeaves, LeavesReenterAtTheTopAndTheRight) {
    constexpr int W = 1280;
    constexpr int H = 100;
    constexpr double FRAME_DT = 10.0;  // long enough to carry every leaf out of the screen
    EmberLeaves layer(W, H);
    // A copy, because the step changes the layer's own leaves.
    const std::vector<Leaf> before = layer.leaves();
    gfx::Surface screen = gfx::Surface::create(W, H, gfx::PixelFormat::Opaque);
    layer.step(screen, 0.0, FRAME_DT);
    int fell = 0;
    int blew = 0;
    for (std::size_t i = 0; i < before.size(); ++i) {
        const Leaf& was = before[i];
        const Leaf& now = layer.leaves()[i];
        EXPECT_EQ(now.ang, was.ang + was.spin * FRAME_DT);
        const double y = was.y + was.fall * FRAME_DT;
        const double bx = was.bx + was.wind * FRAME_DT;
        // Falling out is tested first: such a leaf gets a new bx within the screen whatever the
        // wind did. Only the others can wrap sideways, as from bx = 50 with wind −10, which
        // reaches −50 and re-enters at 1280 + 30 = 1310.
        if (y > H + 14) {
            ++fell;
            EXPECT_EQ(now.y, -14.0);
            EXPECT_TRUE(now.bx >= 0 && now.bx < W) << now.bx;
        } else {
            EXPECT_EQ(now.y, y);
            EXPECT_EQ(now.bx, bx < -30 ? W + 30 : bx);
            blew += bx < -30 ? 1 : 0;
        }
    }
    EXPECT_GT(fell, 0);
    EXPECT_GT(blew + fell, 0);
}

// The plain way: a fresh overlay for the frame, every leaf written into it in
// list order, the overlay blitted whole.
void draw_leaves_plainly(const EmberLeaves& layer, double t, const gfx::SurfaceView& screen) {
    const gfx::Surface overlay =
        gfx::Surface::create(screen.width(), screen.height(), gfx::PixelFormat::Alpha);
    for (const Leaf& leaf : layer.leaves()) {
        // The sway is added for drawing only and is not stored in bx, so it never builds up from
        // frame to frame.
        const double x = leaf.bx + std::sin(t * leaf.ss + leaf.ph) * leaf.amp;
        gfx::write_polygon(overlay.view(), leaf_outline(x, leaf.y, leaf.ang, leaf.s),
                           gfx::with_alpha(leaf.c, static_cast<std::uint8_t>(leaf.a)));
    }
    gfx::blit(overlay.view(), screen, 0, 0);
}

TEST(EmberLeaves, FramesMatchAFreshFullOverlay) {
    constexpr int W = 400;
    constexpr int H = 240;
    // One layer lives through all the frames, so anything it left behind from an earlier frame
    // would differ from the reference, which starts from a fresh copy of the painting.
    EmberLeaves layer(W, H);
    gfx::Surface screen = testing_support::generated_painting(W, H);
    const gfx::Surface painting = testing_support::generated_painting(W, H);
    // Fast enough frames that leaves cross both edges during the run.
    for (int frame = 0; frame < 40; ++frame) {
        const double t = frame * 0.25;
        // Takes the last frame's leaves off the screen before the step draws the new ones.
        gfx::blit(painting.view(), screen.view(), 0, 0);
        layer.step(screen, t, 0.5);
        gfx::Surface reference = painting.copy();
        // Has to follow the step and use the same t, since it draws the positions the step has
        // just moved the leaves to.
        draw_leaves_plainly(layer, t, reference);
        ASSERT_TRUE(same_pixels(screen, reference)) << "frame " << frame;
    }
}

}  // namespace
}  // namespace ravelmoor
