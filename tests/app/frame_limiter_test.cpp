#include "app/frame_limiter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/saver.h"
#include "scene/scene.h"
#include "support/test_plate.h"

namespace ravelmoor {
namespace {

using namespace std::chrono_literals;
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
    const auto first = limiter.tick(30);
    const auto second = limiter.tick(30);
    EXPECT_GE(seconds_since(start), 2.0 / 30);
    EXPECT_GE(first, 33ms);
    EXPECT_GE(second, 33ms);
}

TEST(FrameLimiterTest, SlowFrameReportsItsWholeLength) {
    FrameLimiter limiter;
    limiter.tick(30);
    std::this_thread::sleep_for(200ms);
    EXPECT_GE(limiter.tick(30), 200ms);
}

TEST(FrameLimiterTest, ClockAdvancesInFractionsOfASecond) {
    const double before = clock_seconds();
    std::this_thread::sleep_for(20ms);
    const double elapsed = clock_seconds() - before;
    EXPECT_GE(elapsed, 0.02);
    EXPECT_LT(elapsed, 10.0);
}

// A clock the test moves by hand; a sleep moves it by the time slept.
struct FakeClock {
    steady_clock::time_point now{steady_clock::duration(1'000'000'000'000)};
    std::vector<steady_clock::duration> sleeps;

    FrameLimiter limiter() {
        return FrameLimiter([this] { return now; },
                            [this](steady_clock::duration pause) {
                                sleeps.push_back(pause);
                                now += pause;
                            });
    }
};

// A process stopped for weeks (SIGSTOP, a suspended laptop whose monotonic
// clock kept counting), a clock that stood still or stepped back: the next
// frame is an ordinary one, its dt within [0, MAX_DT], with no long sleep,
// and the scene draws it.
TEST(FrameLimiterTest, FrozenOrJumpingClockGivesAnOrdinaryFrame) {
    struct Case {
        std::string name;
        steady_clock::duration jump;  // the clock's move during the frame
        std::chrono::milliseconds elapsed;
        double dt;
    };
    const Case cases[] = {
        {"ordinary frame", 40ms, 40ms, 0.04},
        {"frozen", 0ms, 33ms, 0.033},
        {"25 days forward", std::chrono::hours(24 * 25), std::chrono::hours(24 * 25), MAX_DT},
        {"2^31 ms forward", 2147483648ms, 2147483648ms, MAX_DT},
        // Measured from where the clock stood, less the frame's sleep.
        {"one second back", -1s, -967ms, 0.0},
        {"25 days back", -std::chrono::hours(24 * 25), -std::chrono::hours(24 * 25) + 33ms, 0.0},
    };
    const testing_support::TestPlate painting;
    Scene scene(160, 90, painting.decoded());
    gfx::Surface screen = gfx::Surface::create(160, 90, gfx::PixelFormat::Opaque);
    const double saved_dt = DT;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock clock;
        FrameLimiter limiter = clock.limiter();
        const steady_clock::time_point start = clock.now;
        clock.now += c.jump;
        const auto elapsed = limiter.tick(30);
        for (const steady_clock::duration pause : clock.sleeps) {
            EXPECT_LE(pause, 34ms) << "slept longer than one frame";
        }
        EXPECT_EQ(elapsed, c.elapsed);
        DT = saver_dt(elapsed);
        EXPECT_DOUBLE_EQ(DT, c.dt);
        const double t = duration<double>(clock.now - start).count();
        for (int frame = 0; frame < 3; ++frame) {
            EXPECT_NO_THROW(scene.step(screen, t + frame * DT));
            DT = saver_dt(limiter.tick(30));
        }
    }
    DT = saved_dt;
}

}  // namespace
}  // namespace ravelmoor
