#include "paint_plate/painterly.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "paint_plate/blur.h"
#include "paint_plate/flow.h"
#include "paint_plate/geometry.h"
#include "paint_plate/noise.h"
#include "paint_plate/random.h"
#include "paint_plate/shaping.h"
#include "paint_plate/steady_math.h"

namespace paint {
namespace {

constexpr double kReferenceWidth = 2560.0;  // pixels the brush sizes below are chosen for
constexpr std::uint32_t kBrushSeed = 1848;

struct BrushLayer {
    double radius;    // pixels at the reference width
    float threshold;  // mean colour error in a cell (0-255 scale) that calls for a stroke
    float minDetail;  // strokes only where the detail map reaches this
    float opacity;
    int minLength;  // control points
    int maxLength;
    double curvatureFilter;  // 1 follows the field at once, lower smooths the turn
};

constexpr BrushLayer kLayers[] = {
    {32.0, 0.0F, 0.0F, 0.95F, 4, 16, 0.7},
    {16.0, 9.0F, 0.0F, 0.95F, 4, 14, 0.7},
    {8.0, 8.0F, 0.05F, 1.0F, 3, 12, 0.8},
    {4.0, 7.0F, 0.45F, 1.0F, 2, 10, 0.9},
};

constexpr double kTaperPerRadius = 1.6;  // length of a stroke's narrowing ends, in radii
constexpr double kTaperTip = 0.55;       // width at the very ends, as a fraction of the full width
constexpr double kBlurFactor = 0.5;      // reference blur sigma per brush radius
constexpr double kFlowSmoothing = 2.0;   // structure smoothing per brush radius
constexpr double kHueJitter = 3.0 * kPi / 180.0;
constexpr double kValueJitter = 0.05;
constexpr double kWidthJitter = 0.15;
// A stroke ends where the picture leaves its colour by this much (0-255 scale): big
// brushes tolerate more, so broad areas get long sweeps.
constexpr double kLeaveColourBase = 14.0;
constexpr double kLeaveColourPerRadius = 0.9;  // per pixel of brush radius at the reference width

struct Stroke {
    std::vector<Vec2> points;
    Rgb colour;
    double radius;
    std::uint32_t bristleSeed;
};

Rgb rotateHue(Rgb c, double angle) {
    // Rotation about the grey axis keeps the value while turning the hue.
    const double cosA = steadyCos(angle);
    const double sinA = steadySin(angle);
    const double k = (1.0 - cosA) / 3.0;
    const double s = sinA / std::sqrt(3.0);
    const auto row = [&](double x, double y, double z) {
        return toFloat(x * (cosA + k) + y * (k - s) + z * (k + s));
    };
    return {row(c.r, c.g, c.b), row(c.g, c.b, c.r), row(c.b, c.r, c.g)};
}

// A uniform cubic B-spline through the control points, sampled about every `spacing` pixels.
std::vector<Vec2> bSpline(const std::vector<Vec2>& control, double spacing) {
    if (control.size() < 3) return control;
    std::vector<Vec2> padded;
    padded.push_back(control.front());
    padded.insert(padded.end(), control.begin(), control.end());
    padded.push_back(control.back());
    std::vector<Vec2> out;
    for (std::size_t i = 0; i + 3 < padded.size(); ++i) {
        const Vec2 p0 = padded[i];
        const Vec2 p1 = padded[i + 1];
        const Vec2 p2 = padded[i + 2];
        const Vec2 p3 = padded[i + 3];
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
    out.push_back((padded[padded.size() - 3] + padded[padded.size() - 2] * 4.0 + padded.back()) *
                  (1.0 / 6.0));
    return out;
}

class StrokeRenderer {
  public:
    StrokeRenderer(Image& canvas, Mask& height) : canvas_(canvas), height_(height) {}

    void draw(const Stroke& stroke, float opacity) {
        const std::vector<Vec2> path = bSpline(stroke.points, std::max(1.0, stroke.radius * 0.6));
        const double r = stroke.radius;
        // The brush lands and lifts: the stroke narrows over its first and last stretch.
        double total = 0.0;
        for (std::size_t i = 0; i + 1 < path.size(); ++i) total += length(path[i + 1] - path[i]);
        const double taperLength = r * kTaperPerRadius;
        const auto widthAt = [&](double s) {
            const double end = std::min(s, total - s) / taperLength;
            return r * (kTaperTip + (1.0 - kTaperTip) * std::clamp(end, 0.0, 1.0));
        };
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
        const int x0 = std::max(0, static_cast<int>(std::floor(left - r - 1.0)));
        const int x1 = std::min(canvas_.width() - 1, static_cast<int>(std::ceil(right + r + 1.0)));
        const int y0 = std::max(0, static_cast<int>(std::floor(top - r - 1.0)));
        const int y1 =
            std::min(canvas_.height() - 1, static_cast<int>(std::ceil(bottom + r + 1.0)));
        if (x1 < x0 || y1 < y0) return;
        const int w = x1 - x0 + 1;
        const int h = y1 - y0 + 1;
        cover_.assign(static_cast<std::size_t>(w) * h, 0.0F);
        nearest_.assign(static_cast<std::size_t>(w) * h, 1e30F);
        across_.assign(static_cast<std::size_t>(w) * h, 0.0F);

        const double reachSquared = (r + 0.5) * (r + 0.5);
        double travelled = 0.0;
        for (std::size_t i = 0; i + 1 < path.size() || (path.size() == 1 && i == 0); ++i) {
            const Vec2 a = path[i];
            const Vec2 b = path.size() == 1 ? a : path[i + 1];
            const Vec2 span = b - a;
            const double spanLength = length(span);
            const double spanSquared = std::max(spanLength * spanLength, 1e-9);
            const double ra = widthAt(travelled);
            const double rb = widthAt(travelled + spanLength);
            const int sx0 =
                std::max(x0, static_cast<int>(std::floor(std::min(a.x, b.x) - r - 1.0)));
            const int sx1 = std::min(x1, static_cast<int>(std::ceil(std::max(a.x, b.x) + r + 1.0)));
            const int sy0 =
                std::max(y0, static_cast<int>(std::floor(std::min(a.y, b.y) - r - 1.0)));
            const int sy1 = std::min(y1, static_cast<int>(std::ceil(std::max(a.y, b.y) + r + 1.0)));
            for (int y = sy0; y <= sy1; ++y) {
                for (int x = sx0; x <= sx1; ++x) {
                    const Vec2 p{x + 0.5, y + 0.5};
                    const double t = std::clamp(dot(p - a, span) / spanSquared, 0.0, 1.0);
                    const Vec2 offset = p - (a + span * t);
                    const double squared = dot(offset, offset);
                    if (squared > reachSquared) continue;
                    const double d = std::sqrt(squared);
                    const double radius = ra + (rb - ra) * t;
                    const auto c = static_cast<float>(std::clamp(radius - d + 0.5, 0.0, 1.0));
                    const std::size_t k =
                        static_cast<std::size_t>(y - y0) * w + static_cast<std::size_t>(x - x0);
                    cover_[k] = std::max(cover_[k], c);
                    // Bristle coordinates come from the nearest piece of the centre line, so
                    // the streaks run smoothly along the whole stroke.
                    if (d < nearest_[k]) {
                        nearest_[k] = toFloat(d);
                        const double side = cross(span, offset) >= 0.0 ? 1.0 : -1.0;
                        across_[k] = toFloat(side * std::min(1.0, d / radius));
                    }
                }
            }
            travelled += spanLength;
            if (path.size() == 1) break;
        }

        // Bristles: streaks along the stroke, fixed per stroke, lifting both colour and paint.
        // Each bristle's load is drawn once; between bristles the paint blends smoothly.
        const double bristles = 3.0 + r * 0.9;
        const auto bristleCount = static_cast<std::size_t>(std::ceil(2.0 * bristles)) + 2;
        bristle_.resize(bristleCount);
        for (std::size_t i = 0; i < bristleCount; ++i) {
            bristle_[i] = latticeHash(static_cast<std::int64_t>(i), 0, stroke.bristleSeed);
        }
        const auto streakAt = [&](double u) {
            const double at = (u + 1.0) * bristles;
            const double base = std::floor(at);
            const auto i =
                std::min(bristleCount - 2, static_cast<std::size_t>(std::max(0.0, base)));
            const double t = at - base;
            const double smooth = t * t * (3.0 - 2.0 * t);
            return bristle_[i] + (bristle_[i + 1] - bristle_[i]) * smooth;
        };
        const double thickness = 0.6 + 0.4 * luminance(stroke.colour) / 255.0;
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const std::size_t k =
                    static_cast<std::size_t>(y - y0) * w + static_cast<std::size_t>(x - x0);
                const float c = cover_[k];
                if (c <= 0.0F) continue;
                const double u = across_[k];
                const double streak = streakAt(u);
                const double profile = std::sqrt(std::max(0.0, 1.0 - u * u));
                const Rgb paint = stroke.colour * toFloat(0.95 + 0.1 * streak);
                const float a = c * opacity;
                canvas_.at(x, y) = mix(canvas_.at(x, y), paint, a);
                const auto ridge = toFloat(thickness * (0.55 + 0.3 * profile + 0.35 * streak));
                height_.at(x, y) = height_.at(x, y) + (ridge - height_.at(x, y)) * a;
            }
        }
    }

  private:
    Image& canvas_;
    Mask& height_;
    std::vector<float> cover_;
    std::vector<float> nearest_;
    std::vector<double> bristle_;
    std::vector<float> across_;
};

class LayerPainter {
  public:
    LayerPainter(const Scene& scene, const Frame& frame, const BrushLayer& layer, double scale,
                 bool first, Random& random)
        : scene_(scene),
          layer_(layer),
          radius_(std::max(1.0, layer.radius * scale)),
          leaveLimit_(toFloat(kLeaveColourBase + kLeaveColourPerRadius * layer.radius)),
          first_(first),
          random_(random),
          reference_(blurred(scene.colour, kBlurFactor * radius_)),
          flow_(reference_, frame, kFlowSmoothing * radius_) {}

    std::vector<Stroke> plan(const Image& canvas) {
        std::vector<Stroke> strokes;
        const int w = canvas.width();
        const int h = canvas.height();
        const int step = std::max(1, static_cast<int>(std::lround(radius_)));
        for (int cy = 0; cy < h; cy += step) {
            for (int cx = 0; cx < w; cx += step) {
                const int ex = std::min(w, cx + step);
                const int ey = std::min(h, cy + step);
                double sum = 0.0;
                float worst = -1.0F;
                Vec2 start{(cx + ex) * 0.5, (cy + ey) * 0.5};
                for (int y = cy; y < ey; ++y) {
                    for (int x = cx; x < ex; ++x) {
                        const float e = distance(canvas.at(x, y), reference_.at(x, y));
                        sum += e;
                        if (e > worst) {
                            worst = e;
                            if (!first_) start = {x + 0.5, y + 0.5};
                        }
                    }
                }
                const double mean = sum / ((ex - cx) * (ey - cy));
                if (!first_ && mean <= layer_.threshold) continue;
                if (scene_.detail.sample(start.x, start.y) < layer_.minDetail) continue;
                strokes.push_back(trace(canvas, start));
            }
        }
        // Strokes go down in random order so no grid shows through.
        for (std::size_t i = strokes.size(); i > 1; --i) {
            std::swap(strokes[i - 1], strokes[random_.below(static_cast<std::uint32_t>(i))]);
        }
        return strokes;
    }

    float opacity() const { return layer_.opacity; }

  private:
    Stroke trace(const Image& canvas, Vec2 start) {
        Stroke stroke;
        Rgb colour = reference_.sample(start.x, start.y);
        const Rgb original = colour;
        colour = rotateHue(colour, kHueJitter * random_.signedUnit());
        colour = clamp255(colour * toFloat(1.0 + kValueJitter * random_.signedUnit()));
        stroke.colour = colour;
        stroke.radius = radius_ * (1.0 + kWidthJitter * random_.signedUnit());
        stroke.bristleSeed = random_.raw();
        stroke.points.push_back(start);
        Vec2 p = start;
        Vec2 previous{0.0, 0.0};
        for (int i = 1; i < layer_.maxLength; ++i) {
            Vec2 d = flow_.at(p);
            if (dot(d, previous) < 0.0) d = d * -1.0;
            if (i > 1)
                d = normalized(d * layer_.curvatureFilter +
                               previous * (1.0 - layer_.curvatureFilter));
            const Vec2 next = p + d * radius_;
            if (next.x < -radius_ || next.y < -radius_ || next.x > canvas.width() + radius_ ||
                next.y > canvas.height() + radius_) {
                break;
            }
            const Rgb want = reference_.sample(next.x, next.y);
            if (distance(want, original) > leaveLimit_) break;
            if (i >= layer_.minLength && !first_ &&
                distance(want, canvas.sample(next.x, next.y)) < distance(want, original)) {
                break;
            }
            stroke.points.push_back(next);
            p = next;
            previous = d;
        }
        return stroke;
    }

    const Scene& scene_;
    const BrushLayer& layer_;
    double radius_;
    float leaveLimit_;
    bool first_;
    Random& random_;
    Image reference_;
    FlowField flow_;
};

}  // namespace

Painting paintWithStrokes(const Scene& scene, const Frame& frame) {
    const double scale = frame.width() / kReferenceWidth;
    Painting painting{blurred(scene.colour, kLayers[0].radius * scale),
                      Mask(frame.width(), frame.height(), 0.3F)};
    Random random(kBrushSeed);
    StrokeRenderer renderer(painting.colour, painting.paintHeight);
    bool first = true;
    for (const BrushLayer& layer : kLayers) {
        LayerPainter painter(scene, frame, layer, scale, first, random);
        const std::vector<Stroke> strokes = painter.plan(painting.colour);
        for (const Stroke& stroke : strokes) renderer.draw(stroke, painter.opacity());
        first = false;
    }
    return painting;
}

}  // namespace paint
