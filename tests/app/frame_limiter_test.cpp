#include "app/frame_limiter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include "app/saver.h"
#include "scene/scene.h"
#include "support/frame_interval.h"
#include "support/test_plate.h"

namespace ravelmoor {
namespace {

using namespace std::chrono_literals;
using std::chrono::duration;
using std::chrono::steady_clock;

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

// 1/30 s, rounded up to the clock's tick so that a frame never comes early.
const steady_clock::duration FRAME_30 =
    std::chrono::ceil<steady_clock::duration>(duration<double>(1.0 / 30));

// Each tick sleeps out what is left of the frame after the work done since
// the last one, and reports the whole milliseconds from the last tick.
TEST(FrameLimiterTest, SleepsOutTheRestOfTheFrameAndReportsWholeMilliseconds) {
    struct Case {
        std::string name;
        steady_clock::duration work;  // the clock's move since the last tick
        std::vector<steady_clock::duration> sleeps;
        std::chrono::milliseconds elapsed;
    };
    const Case cases[] = {
        {"no work", 0ms, {FRAME_30}, 33ms},
        {"10 ms of work", 10ms, {FRAME_30 - 10ms}, 33ms},
        {"a whole frame of work", FRAME_30, {}, 33ms},
        {"a slow frame", 200ms, {}, 200ms},
        {"a slow frame, to the microsecond", 200999us, {}, 200ms},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock clock;
        FrameLimiter limiter = clock.limiter();
        clock.now += c.work;
        EXPECT_EQ(limiter.tick(30), c.elapsed);
        EXPECT_EQ(clock.sleeps, c.sleeps);
        // The next frame is measured from where this one ended.
        clock.sleeps.clear();
        clock.now += 5ms;
        EXPECT_EQ(limiter.tick(30), 33ms);
        EXPECT_EQ(clock.sleeps, (std::vector<steady_clock::duration>{FRAME_30 - 5ms}));
    }
}

// On the steady clock, sleeping for real: a sleep never ends early.
TEST(FrameLimiterTest, SleepsForRealOnTheSteadyClock) {
    const auto start = steady_clock::now();
    FrameLimiter limiter;
    EXPECT_GE(limiter.tick(100), 10ms);
    EXPECT_GE(steady_clock::now() - start, 10ms);
}

// The frame time runs on the system's monotonic clock, which no change of
// the time of day moves, and counts seconds.
TEST(FrameLimiterTest, FrameTimeIsTheMonotonicClockInSeconds) {
    const auto monotonic_seconds = [] {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
    };
    const double before = monotonic_seconds();
    const double now = clock_seconds();
    const double after = monotonic_seconds();
    // A nanosecond either side for the rounding of the two conversions.
    EXPECT_GE(now, before - 1e-9);
    EXPECT_LE(now, after + 1e-9);
}

// A process stopped for weeks (SIGSTOP, a suspended laptop whose monotonic
// clock kept counting), a clock that stood still or stepped back: the next
// frame is an ordinary one, its dt within [0, MAX_DT], with no long sleep,
// and the scene draws the whole of it.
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
    constexpr gfx::Rgba SENTINEL{255, 0, 255, 255};
    const testing_support::TestPlate painting;
    Scene scene(160, 90, painting.decoded());
    gfx::Surface screen = gfx::Surface::create(160, 90, gfx::PixelFormat::Opaque);
    // The cases set DT frame by frame, as the saver does; it is put back at the end.
    const testing_support::FrameInterval restored(DT);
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
            // Every pixel of the frame is drawn, over a colour the test painting never has.
            screen.fill(SENTINEL);
            scene.step(screen, t + frame * DT);
            for (int y = 0; y < screen.height(); ++y) {
                for (int x = 0; x < screen.width(); ++x) {
                    ASSERT_NE(screen.pixel(x, y), SENTINEL)
                        << "frame " << frame << " left " << x << ", " << y << " undrawn";
                }
            }
            DT = saver_dt(limiter.tick(30));
        }
    }
}

}  // namespace
}  // namespace ravelmoor
