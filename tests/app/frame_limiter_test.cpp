#include "app/frame_limiter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace ravelmoor {
namespace {

using std::chrono::duration;
using std::chrono::steady_clock;

double seconds_since(steady_clock::time_point start) {
    return duration<double>(steady_clock::now() - start).count();
}

// Only lower bounds are checked: sleeping never ends early, while how late it
// ends depends on the machine's load.
TEST(FrameLimiterTest, HoldsTheLoopToTheRateAndReportsWholeMilliseconds) {
    const auto start = steady_clock::now();
    FrameLimiter limiter;
    const int first = limiter.tick(30);
    const int second = limiter.tick(30);
    EXPECT_GE(seconds_since(start), 2.0 / 30);
    EXPECT_GE(first, 33);
    EXPECT_GE(second, 33);
}

TEST(FrameLimiterTest, SlowFrameReportsItsWholeLength) {
    FrameLimiter limiter;
    limiter.tick(30);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_GE(limiter.tick(30), 200);
}

TEST(FrameLimiterTest, ClockAdvancesInFractionsOfASecond) {
    const double before = clock_seconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double elapsed = clock_seconds() - before;
    EXPECT_GE(elapsed, 0.02);
    EXPECT_LT(elapsed, 10.0);
}

}  // namespace
}  // namespace ravelmoor
