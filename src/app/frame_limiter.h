#pragma once

// The saver's two clocks: a frame-rate limiter that paces the loop and
// measures dt, and a clock for the frame time t. Both run on the monotonic
// clock, so a change of the system's time of day never makes t jump.

#include <chrono>

namespace ravelmoor {

class FrameLimiter {
  public:
    // The first interval starts now.
    FrameLimiter();

    // Sleeps until 1/fps seconds after the previous call (the first time:
    // after construction) and returns the whole milliseconds since then.
    int tick(int fps);

  private:
    std::chrono::steady_clock::time_point previous_;
};

// Seconds since an arbitrary fixed point, as a real number.
double clock_seconds();

}  // namespace ravelmoor
