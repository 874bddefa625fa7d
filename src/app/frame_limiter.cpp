#include "app/frame_limiter.h"

#include <thread>

namespace ravelmoor {

FrameLimiter::FrameLimiter() : previous_(std::chrono::steady_clock::now()) {}

int FrameLimiter::tick(int fps) {
    using namespace std::chrono;
    const auto due = previous_ + ceil<steady_clock::duration>(duration<double>(1.0 / fps));
    // sleep_until on the steady clock never wakes early, so the loop runs at
    // most fps times a second.
    std::this_thread::sleep_until(due);
    const auto now = steady_clock::now();
    const auto elapsed = duration_cast<milliseconds>(now - previous_);
    previous_ = now;
    return static_cast<int>(elapsed.count());
}

double clock_seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace ravelmoor
