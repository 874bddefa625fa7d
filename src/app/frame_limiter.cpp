#include "app/frame_limiter.h"

#include <algorithm>
#include <thread>

namespace ravelmoor {

FrameLimiter::FrameLimiter()
    : FrameLimiter([] { return std::chrono::steady_clock::now(); },
                   [](Duration pause) { std::this_thread::sleep_for(pause); }) {}

FrameLimiter::FrameLimiter(std::function<TimePoint()> now, std::function<void(Duration)> sleep)
    : now_(std::move(now)), sleep_(std::move(sleep)), previous_(now_()) {}

std::chrono::milliseconds FrameLimiter::tick(int fps) {
    using namespace std::chrono;
    const auto interval = ceil<Duration>(duration<double>(1.0 / fps));
    // The wait is measured from now rather than slept until a time point, so
    // a clock that jumped back cannot make it longer than one frame; a sleep
    // never ends early, so the loop still runs at most fps times a second.
    const Duration left = previous_ + interval - now_();
    if (left > Duration::zero()) sleep_(std::min(left, interval));
    const TimePoint now = now_();
    const auto elapsed = floor<milliseconds>(now - previous_);
    previous_ = now;
    return elapsed;
}

double clock_seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace ravelmoor
