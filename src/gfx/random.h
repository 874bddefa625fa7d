#pragma once

// Seeded pseudo-random numbers that are the same on every run and build for
// a given seed: std::mt19937's raw output is fixed by the C++ standard, and the
// arithmetic that turns it into reals and ranges is ours (the standard
// library's distributions differ between implementations).
//
//   gfx::Random rng(53);
//   double speed = rng.uniform(10, 22);
//   int index = rng.randrange(5);

#include <cstdint>
#include <random>
#include <span>

namespace gfx {

class Random {
  public:
    explicit Random(std::uint32_t seed) : engine_(seed) {}

    // A real in [0, 1) with 53 random bits.
    double random();
    // a + (b - a) * random(): a real between a and b (either may be larger).
    double uniform(double a, double b) { return a + (b - a) * random(); }
    // An integer in [0, n), without modulo bias; n must be positive.
    std::int64_t randrange(std::int64_t n);
    // An integer in [a, b], both ends included; requires a <= b.
    std::int64_t randint(std::int64_t a, std::int64_t b) { return a + randrange(b - a + 1); }

    template <typename T>
    const T& choice(std::span<const T> table) {
        return table[static_cast<std::size_t>(randrange(static_cast<std::int64_t>(table.size())))];
    }

  private:
    std::uint64_t bits(int count);

    std::mt19937 engine_;
};

// The one generator that is meant to differ between runs.
Random& process_random();
// Proof frames are compared byte for byte between runs and builds, so the
// capture gives the generator above a fixed seed instead.
void fix_process_random(std::uint32_t seed);

}  // namespace gfx
