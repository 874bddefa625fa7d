#include "paint_plate/finish.h"

#include <cmath>
#include <cstdint>

#include "paint_plate/figures.h"
#include "paint_plate/noise.h"
#include "paint_plate/shaping.h"
#include "paint_plate/steady_math.h"

namespace paint {
namespace {

constexpr double RELIEF_DEPTH = 2.2;    // slope gain of the paint height, per pixel at 2560 wide
constexpr double RELIEF_LIGHT = 0.16;   // how strongly the relief brightens and shades
constexpr double WEAVE_PERIOD = 4.0;    // canvas thread spacing, pixels at 2560 wide
constexpr double WEAVE_STRENGTH = 7.0;  // 0-255 units at full dark
constexpr double VIGNETTE = 0.42;       // darkening in the far corners
constexpr std::uint32_t WEAVE_SEED = 5;
constexpr Rgb GLAZE{1.03F, 1.0F, 0.95F};

}  // namespace

Image finish_painting(const Painting& painting, const Frame& frame) {
    const Image& colour = painting.colour;
    const Mask& height = painting.paint_height;
    const int w = colour.width();
    const int h = colour.height();
    const double scale = w / 2560.0;
    const double period = std::max(2.0, WEAVE_PERIOD * scale);
    // Strokes grow with the canvas, so their ridges slope less per pixel: steepen to match.
    const double relief_depth = RELIEF_DEPTH * scale;
    // Light from the upper left, a little above the canvas.
    const double lx = -0.55;
    const double ly = -0.55;
    const double lz = 0.63;
    Image out(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            Rgb c = colour.at(x, y);
            const double lum = luminance(c) / 255.0;

            const double gx =
                (height.clamped(x + 1, y) - height.clamped(x - 1, y)) * 0.5 * relief_depth;
            const double gy =
                (height.clamped(x, y + 1) - height.clamped(x, y - 1)) * 0.5 * relief_depth;
            const double n = std::sqrt(gx * gx + gy * gy + 1.0);
            const double lambert = (-gx * lx - gy * ly + lz) / n;
            const double relief = (lambert - lz) * RELIEF_LIGHT * (0.4 + 0.6 * lum);
            c = c * to_float(1.0 + relief);
            // A tight gloss on the ridges facing the light: lambert to the 24th power.
            const double l3 = std::max(0.0, lambert) * square(std::max(0.0, lambert));
            const double highlight = square(square(square(l3))) * 18.0 * lum;
            c = c + Rgb{1.0F, 1.0F, 1.0F} * to_float(highlight);

            // The weave: crossing threads, each slightly uneven.
            const double thread_x = steady_sin(PI * x / period);
            const double thread_y = steady_sin(PI * y / period);
            const bool over =
                (static_cast<int>(x / period) + static_cast<int>(y / period)) % 2 == 0;
            const double thread = over ? thread_x * thread_x : thread_y * thread_y;
            const double slub = lattice_hash(static_cast<int>(x / period),
                                             static_cast<int>(y / period), WEAVE_SEED);
            const double weave =
                (thread * (0.7 + 0.3 * slub) - 0.5) * WEAVE_STRENGTH * (1.0 - lum) * (1.0 - lum);
            c = c + Rgb{1.0F, 0.95F, 0.85F} * to_float(weave);

            c = c * GLAZE;
            const double u = (x + 0.5) / w - 0.5;
            const double v = (y + 0.5) / h - 0.5;
            const double r = std::sqrt(u * u * 1.6 + v * v * 2.2);
            c = c * to_float(1.0 - VIGNETTE * smoothstep(0.35, 1.05, r));
            out.at(x, y) = clamp255(c);
        }
    }
    paint_lantern_light(out, frame, LanternPass::FinalTouches);
    return out;
}

}  // namespace paint
