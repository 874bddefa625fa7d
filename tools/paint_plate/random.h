#pragma once

// Random numbers that come out the same with every standard library: the raw
// mt19937 sequence is fixed by the standard, the library distributions are not.

#include <cstdint>
#include <random>

namespace paint {

class Random {
  public:
    explicit Random(std::uint32_t seed) : engine_(seed) {}

    // Uniform in [0, 1).
    double unit() { return static_cast<double>(engine_()) * (1.0 / 4294967296.0); }

    double range(double low, double high) { return low + (high - low) * unit(); }

    // Uniform in [-1, 1).
    double signed_unit() { return 2.0 * unit() - 1.0; }

    std::uint32_t raw() { return static_cast<std::uint32_t>(engine_()); }

    // Uniform integer in [0, count).
    std::uint32_t below(std::uint32_t count) {
        return static_cast<std::uint32_t>((static_cast<std::uint64_t>(engine_()) * count) >> 32U);
    }

  private:
    std::mt19937 engine_;
};

}  // namespace paint
