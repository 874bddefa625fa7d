#pragma once

// The saver's two clocks: a frame-rate limiter that paces the loop and
// measures dt, and a clock for the frame time t. Both run on the monotonic
// clock, so a change of the system's time of day never makes t jump.

#include <chrono>
#include <functional>

namespace ravelmoor {

class FrameLimiter {
  public:
    using TimePoint = std::chrono::steady_clock::time_point;
    using Duration = std::chrono::steady_clock::duration;

    // On the steady clock, sleeping for real. The first interval starts now.
    FrameLimiter();
    // On any clock and any way of waiting, for tests.
    FrameLimiter(std::function<TimePoint()> now, std::function<void(Duration)> sleep);

    // Sleeps until 1/fps seconds after the previous call (the first time:
    // after construction) and returns the whole milliseconds since then, in
    // 64 bits: after a process was stopped for weeks the interval is still
    // counted right. A clock that went backwards gives a negative count, and
    // never a sleep longer than one frame.
    std::chrono::milliseconds tick(int fps);

  private:
    std::function<TimePoint()> now_;
    std::function<void(Duration)> sleep_;
    TimePoint previous_;
};

// Seconds since an arbitrary fixed point, as a real number.
double clock_seconds();

}  // namespace ravelmoor
