#pragma once

// Points, smooth curves through landmarks, and the coverage masks of filled
// outlines and tapered strokes.

#include <cmath>
#include <vector>

#include "paint_plate/grid.h"

namespace paint {

struct Vec2 {
    double x = 0.0;
    double y = 0.0;
};

constexpr Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
constexpr Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
constexpr Vec2 operator*(Vec2 a, double s) { return {a.x * s, a.y * s}; }
constexpr double dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
constexpr double cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }
inline double length(Vec2 a) { return std::sqrt(dot(a, a)); }
constexpr Vec2 lerp(Vec2 a, Vec2 b, double t) { return a + (b - a) * t; }
inline Vec2 normalized(Vec2 a) {
    const double len = length(a);
    return len > 0.0 ? a * (1.0 / len) : Vec2{1.0, 0.0};
}
constexpr Vec2 perpendicular(Vec2 a) { return {-a.y, a.x}; }

// A centre-line point of a stroke with its half-width.
struct PathPoint {
    Vec2 at;
    double radius = 0.0;
};

// Centripetal-free (uniform) Catmull-Rom curve through the points.
std::vector<Vec2> smooth_closed(const std::vector<Vec2>& points, int samples_per_span);
std::vector<Vec2> smooth_open(const std::vector<Vec2>& points, int samples_per_span);
std::vector<PathPoint> smooth_open(const std::vector<PathPoint>& points, int samples_per_span);

// Anti-aliased coverage of a closed outline (non-zero winding), merged into the
// mask by keeping the larger coverage.
void fill_polygon(Mask& mask, const std::vector<Vec2>& outline);

// Coverage of a stroke whose half-width varies along its centre line.
void fill_tapered_path(Mask& mask, const std::vector<PathPoint>& path);

void fill_ellipse(Mask& mask, Vec2 centre, double radius_x, double radius_y, double angle);

// The union of two coverages.
void merge_max(Mask& into, const Mask& from);

}  // namespace paint
