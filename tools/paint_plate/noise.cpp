/*
 * Builds smooth fields from a hash of grid points. Fractal noise sums layers of value noise, each
 * finer and fainter than the last and with its own seed. Value noise blends the hashes at the four
 * corners of the cell holding the point.
 */
#include "paint_plate/noise.h"

#include <cmath>

namespace paint {
namespace {

constexpr double OCTAVE_GAIN = 0.5;
constexpr double OCTAVE_LACUNARITY = 2.03;  // off two, so octave lattices never line up

std::uint32_t mix_bits(std::uint32_t h) {
    h ^= h >> 16U;
    h *= 0x7feb352dU;
    h ^= h >> 15U;
    h *= 0x846ca68bU;
    h ^= h >> 16U;
    return h;
}

// Slope and curvature are zero at 0 and 1, so neighbouring cells meet without a crease.
double smooth(double t) { return t * t * t * (t * (t * 6.0 - 15.0) + 10.0); }

}  // namespace

double lattice_hash(std::int64_t x, std::int64_t y, std::uint32_t seed) {
    const auto ux = static_cast<std::uint32_t>(x);
    const auto uy = static_cast<std::uint32_t>(y);
    const std::uint32_t h =
        mix_bits(ux * 0x9e3779b1U ^ mix_bits(uy + 0x632be5abU) ^ seed * 0x85ebca77U);
    return static_cast<double>(h) * (1.0 / 4294967296.0);
}

double value_noise(double x, double y, std::uint32_t seed) {
    // Floor, not truncation, keeps the offset from going negative: -0.25 lies in cell -1 at offset
    // 0.75.
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    const auto ix = static_cast<std::int64_t>(fx);
    const auto iy = static_cast<std::int64_t>(fy);
    const double tx = smooth(x - fx);
    const double ty = smooth(y - fy);
    const double a = lattice_hash(ix, iy, seed);
    const double b = lattice_hash(ix + 1, iy, seed);
    const double c = lattice_hash(ix, iy + 1, seed);
    const double d = lattice_hash(ix + 1, iy + 1, seed);
    const double top = a + (b - a) * tx;
    const double bottom = c + (d - c) * tx;
    return top + (bottom - top) * ty;
}

double fractal_noise(double x, double y, int octaves, std::uint32_t seed) {
    double sum = 0.0;
    double weight = 1.0;
    double total = 0.0;
    double scale = 1.0;
    for (int octave = 0; octave < octaves; ++octave) {
        sum += weight *
               value_noise(x * scale, y * scale, seed + static_cast<std::uint32_t>(octave) * 101U);
        total += weight;
        weight *= OCTAVE_GAIN;
        scale *= OCTAVE_LACUNARITY;
    }
    // Three octaves weigh 1 + 0.5 + 0.25 = 1.75. The count must be at least 1, or this divides
    // zero by zero.
    return sum / total;
}

}  // namespace paint
