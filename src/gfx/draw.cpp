/*
 * Turns circles, polygons and lines into horizontal runs of pixels and writes each through
 * write_run, whose overloads fill a surface or append to a run list. Each shape has one template
 * for both targets, so they share geometry and clipping. A line is drawn as a four-cornered
 * polygon. Runs are clipped before they are written, and the rectangle returned grows by each one.
 */
#include "gfx/draw.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "gfx/pixel_ops.h"

namespace gfx {

// Estimates the row's extent with a square root, then corrects both ends. For radius 2 about 0 and
// y = 0, dy is 0.5 and half about 1.94, so first = ceil(-2.44) = -2 and last = floor(1.44) = 1,
// returned as {-2, 2}.
CircleRow circle_row(int centre_x, int centre_y, int radius, int y) {
    const double r2 = static_cast<double>(radius) * radius;
    const double dy = y + 0.5 - centre_y;
    // Also keeps the square root's argument from going negative.
    if (dy * dy > r2) return {};
    const double half = std::sqrt(r2 - dy * dy);
    // Centres x + 0.5 with (x + 0.5 - cx)^2 + dy^2 <= r^2, the disc closed.
    int first = to_pixel(std::ceil(centre_x - half - 0.5));
    int last = to_pixel(std::floor(centre_x + half - 0.5));
    // Guard the square root's rounding with the exact integer test.
    auto inside = [&](int x) {
        // Both offsets are multiples of a half, so their squares are exact as long as they fit a
        // double's 53 bits.
        const double dx = x + 0.5 - centre_x;
        return dx * dx + dy * dy <= r2;
    };
    while (first <= last && !inside(first)) ++first;
    while (inside(first - 1)) --first;
    while (last >= first && !inside(last)) --last;
    while (last >= first && inside(last + 1)) ++last;
    return {first, last + 1};
}

namespace {

// Pixels x whose centres x + 0.5 lie in [from, to).
struct Span {
    int first;
    int end;
};

// Rounding both ends up makes the range half-open: 1.5 to 4.5 gives pixels 1 to 3, and pixel 4,
// centred on 4.5, falls to a neighbour that starts there.
Span centres_within(double from, double to) {
    return {to_pixel(std::ceil(from - 0.5)), to_pixel(std::ceil(to - 0.5))};
}

// Pixels [first, end) of row y, inside the target, become `color`.
void write_run(const SurfaceView& target, int y, int first, int end, Rgba color) {
    target.fill_rect({first, y, end - first, 1}, color);
}

// The list does no clipping of its own, so the run must already lie within its bounds.
void write_run(RunList& target, int y, int first, int end, Rgba color) {
    target.add(y, first, end, color);
}

template <typename Target>
Rect circle_into(Target& target, double centre_x, double centre_y, double radius, Rgba color) {
    const int cx = to_pixel(centre_x);
    const int cy = to_pixel(centre_y);
    // Capped so that the bounding square's corners and side stay within int;
    // a disc that large covers any surface whole.
    constexpr int LARGEST_RADIUS = 1 << 29;
    const int r = std::min(to_pixel(radius), LARGEST_RADIUS);
    // The radius is already truncated, so 0.9 draws nothing, just as zero or a negative radius
    // does.
    if (r <= 0) return {};
    const Rect box = intersect({cx - r, cy - r, 2 * r, 2 * r}, target.bounds());
    if (box.empty()) return {};
    Rect written{};
    for (int y = box.y; y < box.y + box.height; ++y) {
        const CircleRow row = circle_row(cx, cy, r, y);
        const int first = std::max(row.first, box.x);
        // The row's end is exclusive; one is taken off to compare inclusive ends, and given back
        // in write_run.
        const int last = std::min(row.end - 1, box.x + box.width - 1);
        if (first > last) continue;
        write_run(target, y, first, last + 1, color);
        written = unite(written, {first, y, last - first + 1, 1});
    }
    return written;
}

template <typename Target>
Rect polygon_into(Target& target, std::span<const Point> points, Rgba color) {
    if (points.size() < 3) return {};
    double top = points[0].y;
    double bottom = points[0].y;
    for (const Point& p : points) {
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    // Only rows whose centres lie between top and bottom can cross an edge; a flat polygon has
    // none.
    const Span rows = centres_within(top, bottom);
    const int first_row = std::max(rows.first, 0);
    const int end_row = std::min(rows.end, target.height());
    Rect written{};
    // Declared outside the loop so that its memory is reused from row to row.
    std::vector<double> crossings;
    for (int y = first_row; y < end_row; ++y) {
        const double centre = y + 0.5;
        crossings.clear();
        for (std::size_t i = 0; i < points.size(); ++i) {
            const Point& a = points[i];
            const Point& b = points[(i + 1) % points.size()];
            // Counting a point on the centre line as below on both edges that meet there keeps the
            // crossings paired. A horizontal edge has both ends on the same side and is skipped,
            // so the division below never meets b.y == a.y.
            const bool a_below = a.y <= centre;
            const bool b_below = b.y <= centre;
            if (a_below == b_below) continue;
            // The edge from (0, 0) to (4, 8) crosses row 2, whose centre is 2.5, at 2.5 * 4 / 8 =
            // 1.25.
            crossings.push_back(a.x + (centre - a.y) * (b.x - a.x) / (b.y - a.y));
        }
        // Crossings arrive in edge order; sorted, each successive pair bounds a stretch inside the
        // polygon. A closed outline crosses a row an even number of times.
        std::sort(crossings.begin(), crossings.end());
        for (std::size_t k = 0; k + 1 < crossings.size(); k += 2) {
            const Span columns = centres_within(crossings[k], crossings[k + 1]);
            const int first = std::max(columns.first, 0);
            const int end = std::min(columns.end, target.width());
            if (first >= end) continue;
            write_run(target, y, first, end, color);
            written = unite(written, {first, y, end - first, 1});
        }
    }
    return written;
}

template <typename Target>
Rect line_into(Target& target, Point from, Point to, int width, Rgba color) {
    if (width <= 0) return {};
    const double dx = to.x - from.x;
    const double dy = to.y - from.y;
    const double length = std::hypot(dx, dy);
    const double half = width / 2.0;
    // A zero length has no direction and would divide by zero below, so an axis-aligned square is
    // drawn instead.
    if (length == 0.0) {
        const std::array<Point, 4> square{{{from.x - half, from.y - half},
                                           {from.x + half, from.y - half},
                                           {from.x + half, from.y + half},
                                           {from.x - half, from.y + half}}};
        return polygon_into(target, square, color);
    }
    // The unit normal scaled to half the width.
    const double nx = -dy / length * half;
    // From (0, 0) to (10, 0) at width 4, the offset is (0, 2), so the band spans y from -2 to 2
    // and covers four rows.
    const double ny = dx / length * half;
    const std::array<Point, 4> band{{{from.x + nx, from.y + ny},
                                     {to.x + nx, to.y + ny},
                                     {to.x - nx, to.y - ny},
                                     {from.x - nx, from.y - ny}}};
    // The corners run round the band in order; swapping the last two would make the outline cross
    // itself.
    return polygon_into(target, band, color);
}

}  // namespace

Rect write_circle(const SurfaceView& target, double centre_x, double centre_y, double radius,
                  Rgba color) {
    return circle_into(target, centre_x, centre_y, radius, color);
}

Rect write_circle(RunList& target, double centre_x, double centre_y, double radius, Rgba color) {
    return circle_into(target, centre_x, centre_y, radius, color);
}

Rect write_polygon(const SurfaceView& target, std::span<const Point> points, Rgba color) {
    return polygon_into(target, points, color);
}

Rect write_polygon(RunList& target, std::span<const Point> points, Rgba color) {
    return polygon_into(target, points, color);
}

Rect write_line(const SurfaceView& target, Point from, Point to, int width, Rgba color) {
    return line_into(target, from, to, width, color);
}

Rect write_line(RunList& target, Point from, Point to, int width, Rgba color) {
    return line_into(target, from, to, width, color);
}

}  // namespace gfx
