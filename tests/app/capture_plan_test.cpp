/*
 * Pins how a capture's duration in seconds becomes a frame total, a list of shots and a number of
 * frames to draw. At 60 frames per second the total is the duration times 60 with the fraction cut
 * off, while a shot is planned when its time is below the duration itself. The two can disagree by
 * one frame, so the total, the planned shots and the drawn count are checked separately.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/capture.h"

namespace ravelmoor {
namespace {

TEST(CapturePlanTest, FullRunHasEveryShotAtItsOwnFrame) {
    const CapturePlan plan = plan_capture(40);
    EXPECT_EQ(plan.total, 2400);
    const std::vector<Shot> expected = {
        {60, "frame_1s.png"},    {180, "frame_3s.png"},     {360, "frame_6s.png"},
        {600, "frame_10s.png"},  {900, "frame_15s.png"},    {1200, "frame_20s.png"},
        {1500, "frame_25s.png"}, {1740, "frame_29s.png"},   {1890, "frame_31.5s.png"},
        {1980, "frame_33s.png"}, {2070, "frame_34.5s.png"}, {2220, "frame_37s.png"},
        {2340, "frame_39s.png"},
    };
    EXPECT_EQ(plan.shots, expected);
    // The frame's time, as the capture computes it, is exactly the time stamp.
    for (std::size_t k = 0; k < plan.shots.size(); ++k) {
        // EXPECT_EQ compares doubles exactly, so frame 1890 times 1/60 must round to the very 31.5
        // that SHOT_TIMES holds; a near miss fails.
        EXPECT_EQ(plan.shots[k].frame * (1.0 / CAPTURE_FPS), SHOT_TIMES[k]) << plan.shots[k].name;
    }
}

struct PlanCase {
    double seconds;
    int total;
    std::vector<std::string> shots;  // names, in schedule order
};

void PrintTo(const PlanCase& c, std::ostream* out) { *out << c.seconds << " s"; }

// 1.01 s plans the 1 s shot although 60.6 is cut to 60 frames, which leaves its frame 60 undrawn.
// A negative duration keeps a negative total.
const PlanCase PLAN_CASES[] = {
    {12, 720, {"frame_1s.png", "frame_3s.png", "frame_6s.png", "frame_10s.png"}},
    {30,
     1800,
     {"frame_1s.png", "frame_3s.png", "frame_6s.png", "frame_10s.png", "frame_15s.png",
      "frame_20s.png", "frame_25s.png", "frame_29s.png"}},
    // 33 is not below 33.
    {33,
     1980,
     {"frame_1s.png", "frame_3s.png", "frame_6s.png", "frame_10s.png", "frame_15s.png",
      "frame_20s.png", "frame_25s.png", "frame_29s.png", "frame_31.5s.png"}},
    // The 33 s shot is planned at frame 1980, which is never drawn.
    {33.01,
     1980,
     {"frame_1s.png", "frame_3s.png", "frame_6s.png", "frame_10s.png", "frame_15s.png",
      "frame_20s.png", "frame_25s.png", "frame_29s.png", "frame_31.5s.png", "frame_33s.png"}},
    {1.01, 60, {"frame_1s.png"}},
    {1, 60, {}},
    {0.5, 30, {}},
    {0, 0, {}},
    {-1, -60, {}},
};

class CapturePlanCases : public testing::TestWithParam<PlanCase> {};

TEST_P(CapturePlanCases, CountsFramesAndPlansShotsBelowTheDuration) {
    const PlanCase& c = GetParam();
    const CapturePlan plan = plan_capture(c.seconds);
    EXPECT_EQ(plan.total, c.total);
    std::vector<std::string> names;
    for (const Shot& shot : plan.shots) names.push_back(shot.name);
    EXPECT_EQ(names, c.shots);
}

INSTANTIATE_TEST_SUITE_P(Durations, CapturePlanCases, testing::ValuesIn(PLAN_CASES));

// Frames after the last shot written show in no file: the capture draws up
// to that shot's frame and no further, however long the duration.
TEST(CapturePlanTest, DrawsUpToTheLastShotWritten) {
    // Frames count from 0, so drawn is the last written shot's frame plus one: 39 s ends with the
    // 37 s shot, 2220 + 1 = 2221. 1.02 s has 61 frames and reaches frame 60; 1.01 s has 60 and
    // draws none.
    const struct {
        double seconds;
        int drawn;
    } cases[] = {
        {40, 2341}, {39, 2221}, {12, 601}, {33.01, 1891}, {1.02, 61}, {1.01, 0},
        {0.5, 0},   {0, 0},     {-0.0, 0}, {1e-320, 0},   {-5, 0},    {35791394.1, 2341},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(plan_capture(c.seconds).drawn, c.drawn) << c.seconds << " s";
    }
}

TEST(CaptureFrameCountTest, RefusesCountsAnIntCannotHold) {
    EXPECT_EQ(capture_frame_count(33.01), 1980);
    EXPECT_EQ(capture_frame_count(-0.01), 0);  // truncated toward zero
    EXPECT_EQ(capture_frame_count(35791394.0), 2147483640);
    // 35791395 × 60 is 2147483700, past the int limit of 2147483647; converting such a double to
    // int is undefined in C++.
    EXPECT_EQ(capture_frame_count(35791395.0), std::nullopt);
    EXPECT_EQ(capture_frame_count(-35791395.0), std::nullopt);
    EXPECT_EQ(capture_frame_count(std::numeric_limits<double>::infinity()), std::nullopt);
    EXPECT_EQ(capture_frame_count(std::numeric_limits<double>::quiet_NaN()), std::nullopt);
}

}  // namespace
}  // namespace ravelmoor
