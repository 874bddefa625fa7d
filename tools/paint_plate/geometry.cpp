/*
 * Turns lists of control points into smooth curves and lays shapes into coverage masks, where 0 is
 * untouched and 1 fully covered. The smoothing functions only produce denser point lists; the fill
 * functions take such lists in pixel coordinates, and ellipses go through the polygon fill. Fills
 * and merges keep the larger of the old and new coverage, so overlapping shapes never add up and
 * their order does not matter.
 */
#include "paint_plate/geometry.h"

#include <algorithm>
#include <cstddef>

#include "paint_plate/steady_math.h"

namespace paint {
namespace {

// Coverage is exact across a row but sampled down it, so a level edge moves in steps of 0.2.
constexpr int SUB_SCANLINES = 5;  // vertical samples per pixel row for edge coverage

// These let the spline template treat a path point like a plain vector, blending radius along with
// position.
PathPoint operator+(PathPoint a, PathPoint b) { return {a.at + b.at, a.radius + b.radius}; }
PathPoint operator-(PathPoint a, PathPoint b) { return {a.at - b.at, a.radius - b.radius}; }
PathPoint operator*(PathPoint a, double s) { return {a.at * s, a.radius * s}; }

// The curve passes through p1 at t = 0 and p2 at t = 1; p0 and p3 only bend it. It can overshoot:
// radii 10, 0, 0, 0 give -0.625 at t = 0.5.
template <typename T>
T catmull_rom(const T& p0, const T& p1, const T& p2, const T& p3, double t) {
    const double t2 = t * t;
    const double t3 = t2 * t;
    return (p1 * 2.0 + (p2 - p0) * t + (p0 * 2.0 - p1 * 5.0 + p2 * 4.0 - p3) * t2 +
            (p1 * 3.0 - p0 - p2 * 3.0 + p3) * t3) *
           0.5;
}

struct Crossing {
    double x;
    int winding;
};

template <typename T>
std::vector<T> smooth_open_impl(const std::vector<T>& points, int samples_per_span) {
    std::vector<T> out;
    const std::size_t n = points.size();
    // Also keeps an empty list away from the back() call below.
    if (n < 2) return points;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        // The end spans have no outer neighbour, so the end point stands in for it.
        const T& p0 = points[i == 0 ? 0 : i - 1];
        const T& p1 = points[i];
        const T& p2 = points[i + 1];
        const T& p3 = points[std::min(i + 2, n - 1)];
        // Stops short of t = 1, where the next span begins, so no joint is doubled. Three points
        // at 4 samples give 2 * 4 + 1 = 9.
        for (int s = 0; s < samples_per_span; ++s) {
            out.push_back(catmull_rom(p0, p1, p2, p3, static_cast<double>(s) / samples_per_span));
        }
    }
    out.push_back(points.back());
    return out;
}

}  // namespace

std::vector<Vec2> smooth_closed(const std::vector<Vec2>& points, int samples_per_span) {
    std::vector<Vec2> out;
    const std::size_t n = points.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Adding n before subtracting keeps the unsigned index from wrapping below zero.
        const Vec2& p0 = points[(i + n - 1) % n];
        const Vec2& p1 = points[i];
        const Vec2& p2 = points[(i + 1) % n];
        const Vec2& p3 = points[(i + 2) % n];
        for (int s = 0; s < samples_per_span; ++s) {
            out.push_back(catmull_rom(p0, p1, p2, p3, static_cast<double>(s) / samples_per_span));
        }
    }
    // The first point is not repeated, since fill_polygon joins the last point back to it.
    return out;
}

std::vector<Vec2> smooth_open(const std::vector<Vec2>& points, int samples_per_span) {
    return smooth_open_impl(points, samples_per_span);
}

std::vector<PathPoint> smooth_open(const std::vector<PathPoint>& points, int samples_per_span) {
    return smooth_open_impl(points, samples_per_span);
}

void fill_polygon(Mask& mask, const std::vector<Vec2>& outline) {
    if (outline.size() < 3) return;
    double top = outline[0].y;
    double bottom = outline[0].y;
    for (const Vec2& p : outline) {
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    const int row_first = std::max(0, static_cast<int>(std::floor(top)));
    const int row_last = std::min(mask.height() - 1, static_cast<int>(std::floor(bottom)));
    const int width = mask.width();
    std::vector<float> row(static_cast<std::size_t>(width) + 1);
    std::vector<Crossing> crossings;
    constexpr float SAMPLE_WEIGHT = 1.0F / SUB_SCANLINES;
    for (int y = row_first; y <= row_last; ++y) {
        std::fill(row.begin(), row.end(), 0.0F);
        for (int sub = 0; sub < SUB_SCANLINES; ++sub) {
            const double sy = y + (sub + 0.5) / SUB_SCANLINES;
            crossings.clear();
            for (std::size_t i = 0; i < outline.size(); ++i) {
                const Vec2 a = outline[i];
                const Vec2 b = outline[(i + 1) % outline.size()];
                // Counting only one end as on the line makes a vertex passed through count once,
                // and skips level edges, which would divide by zero below.
                if ((a.y <= sy) == (b.y <= sy)) continue;
                const double t = (sy - a.y) / (b.y - a.y);
                crossings.push_back({a.x + t * (b.x - a.x), b.y > a.y ? 1 : -1});
            }
            std::sort(crossings.begin(), crossings.end(),
                      [](const Crossing& l, const Crossing& r) { return l.x < r.x; });
            // Non-zero winding: where an outline overlaps itself in the same direction the count
            // reaches 2 and stays filled, while an opposite inner loop brings it to 0 and leaves a
            // hole.
            int winding = 0;
            for (std::size_t i = 0; i + 1 < crossings.size(); ++i) {
                winding += crossings[i].winding;
                if (winding == 0) continue;
                const double x0 = std::clamp(crossings[i].x, 0.0, static_cast<double>(width));
                const double x1 = std::clamp(crossings[i + 1].x, 0.0, static_cast<double>(width));
                if (x1 <= x0) continue;
                const int first = static_cast<int>(x0);
                const int last = std::min(width - 1, static_cast<int>(x1));
                for (int x = first; x <= last; ++x) {
                    // A span from 2.25 to 4.5 covers pixels 2, 3 and 4 by 0.75, 1 and 0.5, before
                    // the sample weight.
                    const double cover =
                        std::min(x1, x + 1.0) - std::max(x0, static_cast<double>(x));
                    if (cover > 0.0)
                        row[static_cast<std::size_t>(x)] +=
                            static_cast<float>(cover) * SAMPLE_WEIGHT;
                }
            }
        }
        for (int x = 0; x < width; ++x) {
            // Rounding in the summed weights could pass 1.
            const float cover = std::min(1.0F, row[static_cast<std::size_t>(x)]);
            float& cell = mask.at(x, y);
            cell = std::max(cell, cover);
        }
    }
}

void fill_tapered_path(Mask& mask, const std::vector<PathPoint>& path) {
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        const PathPoint a = path[i];
        const PathPoint b = path[i + 1];
        // The extra pixel leaves room for the soft edge, which reaches half a pixel beyond the
        // radius.
        const double reach = std::max(a.radius, b.radius) + 1.0;
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min(a.at.x, b.at.x) - reach)));
        const int x1 = std::min(mask.width() - 1,
                                static_cast<int>(std::ceil(std::max(a.at.x, b.at.x) + reach)));
        const int y0 = std::max(0, static_cast<int>(std::floor(std::min(a.at.y, b.at.y) - reach)));
        const int y1 = std::min(mask.height() - 1,
                                static_cast<int>(std::ceil(std::max(a.at.y, b.at.y) + reach)));
        const Vec2 span = b.at - a.at;
        // Coincident points would give 0 / 0; with this floor t is 0 and the segment becomes a dot
        // of a's radius.
        const double span_squared = std::max(dot(span, span), 1e-12);
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const Vec2 p{x + 0.5, y + 0.5};
                // Clamping to the segment's ends gives round caps, which also close the joints
                // between segments.
                const double t = std::clamp(dot(p - a.at, span) / span_squared, 0.0, 1.0);
                const double radius = a.radius + (b.radius - a.radius) * t;
                const double d = length(p - (a.at + span * t));
                // A one-pixel ramp centred on the edge: for radius 3, distances 2.5, 3 and 3.5
                // give 1, 0.5 and 0.
                const auto cover = static_cast<float>(std::clamp(radius - d + 0.5, 0.0, 1.0));
                float& cell = mask.at(x, y);
                cell = std::max(cell, cover);
            }
        }
    }
}

void fill_ellipse(Mask& mask, Vec2 centre, double radius_x, double radius_y, double angle) {
    constexpr int OUTLINE_SAMPLES = 96;
    std::vector<Vec2> outline;
    const double c = steady_cos(angle);
    const double s = steady_sin(angle);
    for (int i = 0; i < OUTLINE_SAMPLES; ++i) {
        const double a = 2.0 * PI * i / OUTLINE_SAMPLES;
        const double ex = radius_x * steady_cos(a);
        const double ey = radius_y * steady_sin(a);
        // Turns the point about the ellipse's own centre before moving it into place.
        outline.push_back({centre.x + ex * c - ey * s, centre.y + ex * s + ey * c});
    }
    fill_polygon(mask, outline);
}

// Cells are paired by index, so both masks must have the same dimensions.
void merge_max(Mask& into, const Mask& from) {
    auto& a = into.cells();
    const auto& b = from.cells();
    for (std::size_t i = 0; i < a.size(); ++i) a[i] = std::max(a[i], b[i]);
}

}  // namespace paint
