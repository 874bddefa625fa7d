#pragma once

// Where the painting's subjects stand, as fractions of its width and height
// measured from the top-left corner. The camera aims through these and the
// painting tool paints to them, so both read the one table here.

#include <array>

namespace ravelmoor {

struct PlatePoint {
    double x;
    double y;
};

inline constexpr PlatePoint LANTERN_P{0.38, 0.172};
inline constexpr PlatePoint MOON_C{0.604, 0.187};
inline constexpr std::array<PlatePoint, 2> HOOVES{{{0.44, 0.9}, {0.57, 0.905}}};
inline constexpr PlatePoint ANCHOR{0.52, 0.44};

}  // namespace ravelmoor
