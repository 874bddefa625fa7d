#pragma once

// Smooth pseudo-random fields for clouds, fog, ground and the canvas. They are
// pure functions of position and seed, so any pixel can be evaluated alone.

#include <cstdint>

namespace paint {

// Value noise in [0, 1], one feature per unit of x and y.
double value_noise(double x, double y, std::uint32_t seed);

// Sum of octaves of value noise, normalised to [0, 1].
double fractal_noise(double x, double y, int octaves, std::uint32_t seed);

// Hash of an integer lattice point to [0, 1).
double lattice_hash(std::int64_t x, std::int64_t y, std::uint32_t seed);

}  // namespace paint
