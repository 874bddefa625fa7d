#include "gfx/random.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <chrono>

namespace gfx {

double Random::random() {
    // 27 + 26 bits from two draws make a 53-bit mantissa.
    const auto high = static_cast<std::uint32_t>(engine_() >> 5);
    const auto low = static_cast<std::uint32_t>(engine_() >> 6);
    return (high * 67108864.0 + low) * (1.0 / 9007199254740992.0);
}

std::uint64_t Random::bits(int count) {
    assert(count > 0 && count <= 64);
    std::uint64_t value = 0;
    int have = 0;
    while (have < count) {
        const int take = std::min(32, count - have);
        const std::uint64_t word = engine_() >> (32 - take);
        value |= word << have;
        have += take;
    }
    return value;
}

std::int64_t Random::randrange(std::int64_t n) {
    assert(n > 0);
    const auto limit = static_cast<std::uint64_t>(n);
    const auto width = static_cast<int>(std::bit_width(limit));
    // Rejection keeps every value equally likely: at most half the draws are redrawn.
    std::uint64_t value = bits(width);
    while (value >= limit) value = bits(width);
    return static_cast<std::int64_t>(value);
}

Random& process_random() {
    static Random generator = [] {
        // Mixed with the clock in case the device is a fixed-sequence fallback.
        std::random_device device;
        const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
        return Random(static_cast<std::uint32_t>(device() ^ static_cast<std::uint64_t>(ticks)));
    }();
    return generator;
}

void fix_process_random(std::uint32_t seed) { process_random() = Random(seed); }

}  // namespace gfx
