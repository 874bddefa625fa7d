/*
 * Paints a stroke in two stages: it first works out, in scratch buffers, how much of each pixel
 * the whole stroke covers, and only then blends colour and paint height once. The control points
 * become a smooth sampled path, and each piece of that path adds its coverage and its sideways
 * bristle position to the buffers. The buffers span the stroke's clipped bounding box and are
 * reused between strokes, so they have to be cleared before any piece is covered. Canvas and
 * height field are indexed with the same coordinates and must match in size.
 */
#include "paint_plate/brush_stroke.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "paint_plate/noise.h"
#include "paint_plate/shaping.h"

namespace paint {
namespace {

constexpr double TAPER_PER_RADIUS = 1.6;  // length of a stroke's narrowing ends, in radii
constexpr double TAPER_TIP = 0.55;        // width at the very ends, as a fraction of the full width

// A uniform cubic B-spline guided by the control points, sampled about every `spacing` pixels.
std::vector<Vec2> b_spline(const std::vector<Vec2>& control, double spacing) {
    // One or two points cannot bend, so they pass through unsampled; a single point later becomes
    // a dab.
    if (control.size() < 3) return control;
    std::vector<Vec2> padded;
    // Doubling each end point gives the first and last stretches the four points they need. The
    // curve then starts at (5 * first + second) / 6, a sixth of the way to the second point, and
    // not on the first point itself.
    padded.push_back(control.front());
    padded.insert(padded.end(), control.begin(), control.end());
    padded.push_back(control.back());
    std::vector<Vec2> out;
    for (std::size_t i = 0; i + 3 < padded.size(); ++i) {
        const Vec2 p0 = padded[i];
        const Vec2 p1 = padded[i + 1];
        const Vec2 p2 = padded[i + 2];
        const Vec2 p3 = padded[i + 3];
        // Spacing must be above zero. A 10 pixel gap at spacing 3 gives 4 samples, and coinciding
        // points still give 1.
        const int samples = std::max(1, static_cast<int>(std::ceil(length(p2 - p1) / spacing)));
        for (int s = 0; s < samples; ++s) {
            const double t = static_cast<double>(s) / samples;
            const double t2 = t * t;
            const double t3 = t2 * t;
            const double b0 = (1.0 - 3.0 * t + 3.0 * t2 - t3) / 6.0;
            const double b1 = (4.0 - 6.0 * t2 + 3.0 * t3) / 6.0;
            const double b2 = (1.0 + 3.0 * t + 3.0 * t2 - 3.0 * t3) / 6.0;
            const double b3 = t3 / 6.0;
            out.push_back(p0 * b0 + p1 * b1 + p2 * b2 + p3 * b3);
        }
    }
    // The loop stops short of t = 1 on every stretch, because the next one begins there; this adds
    // the missing end of the last, where the weights are 1/6, 4/6, 1/6 and 0.
    out.push_back((padded[padded.size() - 3] + padded[padded.size() - 2] * 4.0 + padded.back()) *
                  (1.0 / 6.0));
    return out;
}

// Narrows [lo, hi] to the x whose pixel centre satisfies
// low <= slope * (x - origin) + offset <= high.
void narrow_to_band(double& lo, double& hi, double slope, double origin, double offset, double low,
                    double high) {
    // With almost no slope the expression is the same for the whole row, so the row is either kept
    // as it is or emptied by putting hi below lo. This also avoids dividing by nearly zero.
    if (std::abs(slope) < 1e-9) {
        if (offset < low || offset > high) hi = lo - 1.0;
        return;
    }
    double first = origin + (low - offset) / slope;
    double last = origin + (high - offset) / slope;
    // A negative slope swaps which bound is met first. With slope 1, origin 9.5, offset 0 and a
    // band from -4 to 9, the row narrows to 5.5 through 18.5.
    if (first > last) std::swap(first, last);
    lo = std::max(lo, first);
    hi = std::min(hi, last);
}

// The brush lands and lifts: the stroke narrows over its first and last stretch.
class Taper {
  public:
    Taper(const std::vector<Vec2>& path, double radius)
        : radius_(radius), taper_length_(radius * TAPER_PER_RADIUS) {
        for (std::size_t i = 0; i + 1 < path.size(); ++i) total_ += length(path[i + 1] - path[i]);
    }

    // The stroke's half-width `s` pixels along its centre line.
    double width_at(double s) const {
        // Distance to the nearer end, in taper lengths, which needs a radius above zero. With
        // radius 10 the taper is 16 pixels long, so 8 pixels in the half-width is 10 * (0.55 +
        // 0.45 * 0.5) = 7.75. A stroke shorter than two tapers never reaches full width.
        const double end = std::min(s, total_ - s) / taper_length_;
        return radius_ * (TAPER_TIP + (1.0 - TAPER_TIP) * std::clamp(end, 0.0, 1.0));
    }

  private:
    double radius_;
    double total_ = 0.0;
    double taper_length_;
};

}  // namespace

// The stroke needs at least one control point, since clear_region reads the first path point
// unconditionally.
void StrokeRenderer::draw(const Stroke& stroke, float opacity) {
    const std::vector<Vec2> path = b_spline(stroke.points, std::max(1.0, stroke.radius * 0.6));
    const double r = stroke.radius;
    const Taper taper(path, r);
    const Region region = clear_region(path, r);
    if (region.empty()) return;

    double travelled = 0.0;
    // A path of one point has no pieces, so the extra condition lets it through once as a piece of
    // zero length, drawn at the taper's tip width.
    for (std::size_t i = 0; i + 1 < path.size() || (path.size() == 1 && i == 0); ++i) {
        const Vec2 a = path[i];
        const Vec2 b = path.size() == 1 ? a : path[i + 1];
        const double span_length = length(b - a);
        cover_span(a, b, taper.width_at(travelled), taper.width_at(travelled + span_length), r,
                   region);
        travelled += span_length;
        if (path.size() == 1) break;
    }
    // Opacity is applied here, after all pieces have been merged, so places where pieces overlap
    // do not come out denser.
    lay_paint(stroke, opacity, region);
}

StrokeRenderer::Region StrokeRenderer::clear_region(const std::vector<Vec2>& path, double r) {
    double left = path[0].x;
    double right = path[0].x;
    double top = path[0].y;
    double bottom = path[0].y;
    for (const Vec2& p : path) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    // The extra pixel leaves room for the soft edge, which reaches half a pixel past the radius.
    const Region region{
        std::max(0, static_cast<int>(std::floor(left - r - 1.0))),
        std::max(0, static_cast<int>(std::floor(top - r - 1.0))),
        std::min(canvas_.width() - 1, static_cast<int>(std::ceil(right + r + 1.0))),
        std::min(canvas_.height() - 1, static_cast<int>(std::ceil(bottom + r + 1.0))),
    };
    // A stroke wholly off the canvas returns before the buffers are touched, and draw stops on the
    // empty box.
    if (region.empty()) return region;
    const std::size_t cells = static_cast<std::size_t>(region.width()) * region.height();
    cover_.assign(cells, 0.0F);
    // A huge starting distance lets the first piece that reaches a pixel set its bristle position.
    nearest_.assign(cells, 1e30F);
    across_.assign(cells, 0.0F);
    return region;
}

void StrokeRenderer::cover_span(Vec2 a, Vec2 b, double ra, double rb, double r,
                                const Region& region) {
    const int w = region.width();
    // No half-width exceeds r, so coverage is zero beyond r + 0.5 and those pixels can be skipped
    // before the square root.
    const double reach_squared = (r + 0.5) * (r + 0.5);
    const Vec2 span = b - a;
    const double span_length = length(span);
    // The floor keeps the projection below from dividing by zero when a and b coincide; t is then
    // 0.
    const double span_squared = std::max(span_length * span_length, 1e-9);
    const int sx0 = std::max(region.x0, static_cast<int>(std::floor(std::min(a.x, b.x) - r - 1.0)));
    const int sx1 = std::min(region.x1, static_cast<int>(std::ceil(std::max(a.x, b.x) + r + 1.0)));
    const int sy0 = std::max(region.y0, static_cast<int>(std::floor(std::min(a.y, b.y) - r - 1.0)));
    const int sy1 = std::min(region.y1, static_cast<int>(std::ceil(std::max(a.y, b.y) + r + 1.0)));
    // Only the pixels near this piece of the centre line: on each row, those within
    // the oriented rectangle round it (a little wider than the round-ended band).
    const Vec2 u = span_length > 1e-9 ? span * (1.0 / span_length) : Vec2{1.0, 0.0};
    const Vec2 v = perpendicular(u);
    const double reach = r + 1.0;
    for (int y = sy0; y <= sy1; ++y) {
        const double dy = y + 0.5 - a.y;
        double lo = sx0;
        double hi = sx1;
        // Shifting the origin by half a pixel makes whole x values stand for pixel centres. The
        // first call limits the distance along the piece, the second the distance to either side.
        narrow_to_band(lo, hi, u.x, a.x - 0.5, dy * u.y, -reach, span_length + reach);
        narrow_to_band(lo, hi, v.x, a.x - 0.5, dy * v.y, -reach, reach);
        if (hi < lo) continue;
        // One spare pixel on each side guards against rounding in the band limits; the exact
        // distance test below drops the surplus.
        const int row_x0 = std::max(sx0, static_cast<int>(std::floor(lo)) - 1);
        const int row_x1 = std::min(sx1, static_cast<int>(std::ceil(hi)) + 1);
        for (int x = row_x0; x <= row_x1; ++x) {
            const Vec2 p{x + 0.5, y + 0.5};
            const double t = std::clamp(dot(p - a, span) / span_squared, 0.0, 1.0);
            const Vec2 offset = p - (a + span * t);
            const double squared = dot(offset, offset);
            if (squared > reach_squared) continue;
            const double d = std::sqrt(squared);
            const double radius = ra + (rb - ra) * t;
            // Coverage falls from 1 to 0 across one pixel centred on the edge: with radius 5,
            // distance 4.5 gives 1, 5 gives 0.5 and 5.5 gives 0.
            const auto c = static_cast<float>(std::clamp(radius - d + 0.5, 0.0, 1.0));
            const std::size_t k = static_cast<std::size_t>(y - region.y0) * w +
                                  static_cast<std::size_t>(x - region.x0);
            // Taking the larger value, not the sum, keeps the joints between pieces from adding
            // up.
            cover_[k] = std::max(cover_[k], c);
            // Bristle coordinates come from the nearest piece of the centre line, so
            // the streaks run smoothly along the whole stroke.
            if (d < nearest_[k]) {
                nearest_[k] = to_float(d);
                // The sign tells the two sides of the centre line apart, giving -1 to 1 across the
                // stroke. A zero-length piece has no sides, so its cross product is 0 and the
                // position runs only from 0 at the middle to 1 at the rim.
                const double side = cross(span, offset) >= 0.0 ? 1.0 : -1.0;
                across_[k] = to_float(side * std::min(1.0, d / radius));
            }
        }
    }
}

// Bristles: streaks along the stroke, fixed per stroke, lifting both colour and paint.
// Each bristle's load is drawn once; between bristles the paint blends smoothly.
void StrokeRenderer::lay_paint(const Stroke& stroke, float opacity, const Region& region) {
    const int w = region.width();
    const double bristles = 3.0 + stroke.radius / scale_ * 0.9;
    // Positions run from 0 to 2 * bristles, and the two extra entries leave a right-hand neighbour
    // even at the far edge. Radius 20 at scale 2 gives 12 bristles and 26 entries; u = 1 lands on
    // 24 and blends entries 24 and 25.
    const auto bristle_count = static_cast<std::size_t>(std::ceil(2.0 * bristles)) + 2;
    bristle_.resize(bristle_count);
    for (std::size_t i = 0; i < bristle_count; ++i) {
        bristle_[i] = lattice_hash(static_cast<std::int64_t>(i), 0, stroke.bristle_seed);
    }
    const auto streak_at = [&](double u) {
        const double at = (u + 1.0) * bristles;
        const double base = std::floor(at);
        const auto i = std::min(bristle_count - 2, static_cast<std::size_t>(std::max(0.0, base)));
        const double t = at - base;
        const double smooth = t * t * (3.0 - 2.0 * t);
        return bristle_[i] + (bristle_[i + 1] - bristle_[i]) * smooth;
    };
    // Lighter colours stand thicker: the factor is 0.6 for black and 1.0 for full white.
    const double thickness = 0.6 + 0.4 * luminance(stroke.colour) / 255.0;
    for (int y = region.y0; y <= region.y1; ++y) {
        for (int x = region.x0; x <= region.x1; ++x) {
            const std::size_t k = static_cast<std::size_t>(y - region.y0) * w +
                                  static_cast<std::size_t>(x - region.x0);
            const float c = cover_[k];
            if (c <= 0.0F) continue;
            const double u = across_[k];
            const double streak = streak_at(u);
            const double profile = std::sqrt(std::max(0.0, 1.0 - u * u));
            const Rgb paint = stroke.colour * to_float(0.95 + 0.1 * streak);
            const float a = c * opacity;
            canvas_.at(x, y) = mix(canvas_.at(x, y), paint, a);
            const auto ridge = to_float(thickness * (0.6 + 0.18 * profile + 0.3 * streak));
            // Height moves toward the new ridge by the same share as the colour, so repeated
            // strokes replace paint instead of piling it up. At a share of 0.4, height 0.2 under a
            // ridge of 0.7 becomes 0.4.
            height_.at(x, y) = height_.at(x, y) + (ridge - height_.at(x, y)) * a;
        }
    }
}

}  // namespace paint
