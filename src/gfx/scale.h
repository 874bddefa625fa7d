#pragma once

// Resampling a surface to another size. The result has the source's format
// and surface-wide alpha.
//
//   ScaleFilter::Nearest  output pixel i takes source pixel floor(i * S / D)
//                         on each axis (S source length, D output length).
//   ScaleFilter::Smooth   each axis on its own, horizontal pass first:
//     shrinking axis  area average: output pixel i covers the source interval
//                     [i * S / D, (i + 1) * S / D); each source pixel's weight
//                     is its overlap with that interval.
//     growing axis    bilinear: the sample lies at (i + 0.5) * S / D - 0.5,
//                     clamped to [0, S - 1], between its two neighbours.
//     equal length    the axis is copied.
//   Weights are fixed-point with WEIGHT_ONE = 1 << 14 per output pixel,
//   rounded to nearest, the largest one absorbing the rounding remainder so
//   that they sum to exactly WEIGHT_ONE. Each pass rounds every channel to
//   8 bits: (sum(weight * value) + WEIGHT_ONE / 2) >> 14.

#include <cstdint>
#include <vector>

#include "gfx/surface.h"

namespace gfx {

enum class ScaleFilter : std::uint8_t { Nearest, Smooth };

inline constexpr int SCALE_WEIGHT_BITS = 14;
inline constexpr int SCALE_WEIGHT_ONE = 1 << SCALE_WEIGHT_BITS;

// The source taps of one output pixel along one axis.
struct ScaleTaps {
    int first = 0;                      // first source index
    std::vector<std::int32_t> weights;  // one per source index from `first` on
};

// The smooth filter's taps for an axis of `source_length` resampled to `output_length`.
std::vector<ScaleTaps> smooth_taps(int source_length, int output_length);

Surface scale(const SurfaceView& source, int width, int height, ScaleFilter filter);
// Resamples `source` to fill `destination` exactly (its own size); the
// destination must have the source's format and must not overlap it.
void scale_into(const SurfaceView& source, const SurfaceView& destination, ScaleFilter filter);

}  // namespace gfx
