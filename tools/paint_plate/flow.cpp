#include "paint_plate/flow.h"

#include <algorithm>
#include <cmath>

#include "paint_plate/blur.h"
#include "paint_plate/noise.h"
#include "paint_plate/shaping.h"
#include "paint_plate/sky.h"
#include "paint_plate/steady_math.h"

namespace paint {
namespace {

constexpr std::uint32_t WOBBLE_SEED = 4242;
constexpr double RING_REACH = 2.6;  // moon radii within which strokes circle the moon
constexpr float STRONG_EDGE =
    90.0F;  // squared luminance slope per pixel that fully overrides habit

}  // namespace

FlowField::FlowField(const Image& reference, const Frame& frame, double smoothing)
    : frame_(frame), tensor_(reference.width(), reference.height()), strong_edge_(STRONG_EDGE) {
    const int w = reference.width();
    const int h = reference.height();
    const auto lum = [&](int x, int y) { return luminance(reference.clamped(x, y)); };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const float gx = (lum(x + 1, y - 1) + 2.0F * lum(x + 1, y) + lum(x + 1, y + 1)) -
                             (lum(x - 1, y - 1) + 2.0F * lum(x - 1, y) + lum(x - 1, y + 1));
            const float gy = (lum(x - 1, y + 1) + 2.0F * lum(x, y + 1) + lum(x + 1, y + 1)) -
                             (lum(x - 1, y - 1) + 2.0F * lum(x, y - 1) + lum(x + 1, y - 1));
            tensor_.at(x, y) = {gx * gx / 16.0F, gx * gy / 16.0F, gy * gy / 16.0F};
        }
    }
    tensor_ = blurred(tensor_, smoothing);
}

Vec2 FlowField::habit(Vec2 p) const {
    const Vec2 moon = frame_.at(ravelmoor::MOON_C);
    const double moon_radius = frame_.span(MOON_RADIUS);
    const Vec2 from_moon = p - moon;
    const double d = length(from_moon) / moon_radius;
    // Level streaks with a slow wobble, rising a little to the left as the clouds do.
    const double wobble =
        (fractal_noise(p.x / frame_.width() * 4.0, p.y / frame_.width() * 8.0, 3, WOBBLE_SEED) -
         0.5) *
        0.7;
    const Vec2 streak{steady_cos(wobble - 0.08), steady_sin(wobble - 0.08)};
    const Vec2 ring = normalized(perpendicular(from_moon));
    // Rings hug the disc's edge and its glow; across the face the brush runs level.
    const double ring_weight = smoothstep(0.75, 1.0, d) * (1.0 - smoothstep(1.0, RING_REACH, d));
    Vec2 aligned = ring;
    if (dot(aligned, streak) < 0.0) aligned = aligned * -1.0;
    return normalized(lerp(streak, aligned, ring_weight));
}

Vec2 FlowField::at(Vec2 p) const {
    const Rgb t = tensor_.sample(p.x, p.y);
    // Eigen-decomposition of the 2x2 tensor: the contour runs across the main slope.
    const double a = t.r;
    const double b = t.g;
    const double c = t.b;
    const double spread = std::sqrt((a - c) * (a - c) + 4.0 * b * b);
    const double major = 0.5 * (a + c + spread);
    const double minor = 0.5 * (a + c - spread);
    const Vec2 slope = spread > 1e-9 ? normalized(Vec2{b, major - a}) : Vec2{1.0, 0.0};
    const Vec2 contour = (std::abs(b) < 1e-12 && a < c) ? Vec2{1.0, 0.0}
                         : (std::abs(b) < 1e-12)        ? Vec2{0.0, 1.0}
                                                        : perpendicular(slope);
    const double coherence = (major - minor) / std::max(1e-6, major + minor);
    const double weight = coherence * smoothstep(0.0, strong_edge_, major);
    Vec2 h = habit(p);
    Vec2 along = contour;
    if (dot(along, h) < 0.0) along = along * -1.0;
    return normalized(lerp(h, along, weight));
}

}  // namespace paint
