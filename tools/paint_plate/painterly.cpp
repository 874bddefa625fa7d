#include "paint_plate/painterly.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "paint_plate/blur.h"
#include "paint_plate/brush_stroke.h"
#include "paint_plate/flow.h"
#include "paint_plate/geometry.h"
#include "paint_plate/random.h"
#include "paint_plate/shaping.h"
#include "paint_plate/steady_math.h"

namespace paint {
namespace {

constexpr double REFERENCE_WIDTH = 2560.0;  // pixels the brush sizes below are chosen for
constexpr std::uint32_t BRUSH_SEED = 1848;

struct BrushLayer {
    double radius;     // pixels at the reference width
    float threshold;   // mean colour error in a cell (0-255 scale) that calls for a stroke
    float min_detail;  // strokes only where the detail map reaches this
    float opacity;
    int min_length;  // control points
    int max_length;
    double curvature_filter;  // 1 follows the field at once, lower smooths the turn
};

constexpr BrushLayer LAYERS[] = {
    {32.0, 0.0F, 0.0F, 0.95F, 4, 16, 0.7},
    {16.0, 9.0F, 0.0F, 0.95F, 4, 14, 0.7},
    {8.0, 8.0F, 0.05F, 1.0F, 3, 12, 0.8},
    {4.0, 7.0F, 0.45F, 1.0F, 2, 10, 0.9},
    // The face and the hands, where a viewer looks once the camera has pushed in.
    {2.0, 6.0F, 0.8F, 1.0F, 2, 8, 0.9},
};

constexpr float DETAIL_MARGIN = 0.15F;  // how far the detail map can rise across one cell
constexpr double BLUR_FACTOR = 0.5;     // reference blur sigma per brush radius
constexpr double FLOW_SMOOTHING = 2.0;  // structure smoothing per brush radius
constexpr double HUE_JITTER = 3.0 * PI / 180.0;
constexpr double VALUE_JITTER = 0.05;
constexpr double WIDTH_JITTER = 0.15;
// A stroke ends where the picture leaves its colour by this much (0-255 scale): big
// brushes tolerate more, so broad areas get long sweeps.
constexpr double LEAVE_COLOUR_BASE = 18.0;
constexpr double LEAVE_COLOUR_PER_RADIUS = 0.9;  // per pixel of brush radius at the reference width

Rgb rotate_hue(Rgb c, double angle) {
    // Rotation about the grey axis keeps the value while turning the hue.
    const double cos_a = steady_cos(angle);
    const double sin_a = steady_sin(angle);
    const double k = (1.0 - cos_a) / 3.0;
    const double s = sin_a / std::sqrt(3.0);
    const auto row = [&](double x, double y, double z) {
        return to_float(x * (cos_a + k) + y * (k - s) + z * (k + s));
    };
    return {row(c.r, c.g, c.b), row(c.g, c.b, c.r), row(c.b, c.r, c.g)};
}

// Plans one layer's strokes against the canvas as it stands: wherever a cell of the
// canvas still differs from this layer's blurred picture, a stroke starts at the
// cell's worst pixel and follows the contours while the picture keeps its colour.
class LayerPainter {
  public:
    LayerPainter(const Scene& scene, const Frame& frame, const BrushLayer& layer, double scale,
                 bool first, Random& random)
        : scene_(scene),
          layer_(layer),
          radius_(std::max(1.0, layer.radius * scale)),
          leave_limit_(to_float(LEAVE_COLOUR_BASE + LEAVE_COLOUR_PER_RADIUS * layer.radius)),
          first_(first),
          random_(random),
          reference_(blurred(scene.colour, BLUR_FACTOR * radius_)),
          flow_(reference_, frame, FLOW_SMOOTHING * radius_) {}

    std::vector<Stroke> plan(const Image& canvas) {
        std::vector<Stroke> strokes;
        const int w = canvas.width();
        const int h = canvas.height();
        const int step = std::max(1, static_cast<int>(std::lround(radius_)));
        for (int cy = 0; cy < h; cy += step) {
            for (int cx = 0; cx < w; cx += step) {
                const int ex = std::min(w, cx + step);
                const int ey = std::min(h, cy + step);
                // The detail map is smooth: a cell well short of this layer's need at its
                // centre has no pixel that reaches it, and is not worth measuring.
                if (scene_.detail.sample((cx + ex) * 0.5, (cy + ey) * 0.5) <
                    layer_.min_detail - DETAIL_MARGIN) {
                    continue;
                }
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
                if (scene_.detail.sample(start.x, start.y) < layer_.min_detail) continue;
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
        colour = rotate_hue(colour, HUE_JITTER * random_.signed_unit());
        colour = clamp255(colour * to_float(1.0 + VALUE_JITTER * random_.signed_unit()));
        stroke.colour = colour;
        stroke.radius = radius_ * (1.0 + WIDTH_JITTER * random_.signed_unit());
        stroke.bristle_seed = random_.raw();
        stroke.points.push_back(start);
        Vec2 p = start;
        Vec2 previous{0.0, 0.0};
        for (int i = 1; i < layer_.max_length; ++i) {
            Vec2 d = flow_.at(p);
            if (dot(d, previous) < 0.0) d = d * -1.0;
            if (i > 1)
                d = normalized(d * layer_.curvature_filter +
                               previous * (1.0 - layer_.curvature_filter));
            const Vec2 next = p + d * radius_;
            if (next.x < -radius_ || next.y < -radius_ || next.x > canvas.width() + radius_ ||
                next.y > canvas.height() + radius_) {
                break;
            }
            const Rgb want = reference_.sample(next.x, next.y);
            if (distance(want, original) > leave_limit_) break;
            if (i >= layer_.min_length && !first_ &&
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
    float leave_limit_;
    bool first_;
    Random& random_;
    Image reference_;
    FlowField flow_;
};

}  // namespace

Painting paint_with_strokes(const Scene& scene, const Frame& frame) {
    const double scale = frame.width() / REFERENCE_WIDTH;
    Painting painting{blurred(scene.colour, LAYERS[0].radius * scale),
                      Mask(frame.width(), frame.height(), 0.3F)};
    Random random(BRUSH_SEED);
    StrokeRenderer renderer(painting.colour, painting.paint_height, scale);
    bool first = true;
    for (const BrushLayer& layer : LAYERS) {
        LayerPainter painter(scene, frame, layer, scale, first, random);
        const std::vector<Stroke> strokes = painter.plan(painting.colour);
        for (const Stroke& stroke : strokes) renderer.draw(stroke, painter.opacity());
        first = false;
    }
    return painting;
}

}  // namespace paint
