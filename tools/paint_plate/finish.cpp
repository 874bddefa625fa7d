#include "paint_plate/finish.h"

#include <cmath>
#include <cstdint>

#include "paint_plate/figures.h"
#include "paint_plate/noise.h"
#include "paint_plate/shaping.h"
#include "paint_plate/steady_math.h"

namespace paint {
namespace {

constexpr double kReliefDepth = 2.2;    // slope gain of the paint height, per pixel at 2560 wide
constexpr double kReliefLight = 0.16;   // how strongly the relief brightens and shades
constexpr double kWeavePeriod = 4.0;    // canvas thread spacing, pixels at 2560 wide
constexpr double kWeaveStrength = 7.0;  // 0-255 units at full dark
constexpr double kVignette = 0.42;      // darkening in the far corners
constexpr std::uint32_t kWeaveSeed = 5;
constexpr Rgb kGlaze{1.03F, 1.0F, 0.95F};

}  // namespace

Image finishPainting(const Painting& painting, const Frame& frame) {
    const Image& colour = painting.colour;
    const Mask& height = painting.paintHeight;
    const int w = colour.width();
    const int h = colour.height();
    const double scale = w / 2560.0;
    const double period = std::max(2.0, kWeavePeriod * scale);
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
                (height.clamped(x + 1, y) - height.clamped(x - 1, y)) * 0.5 * kReliefDepth;
            const double gy =
                (height.clamped(x, y + 1) - height.clamped(x, y - 1)) * 0.5 * kReliefDepth;
            const double n = std::sqrt(gx * gx + gy * gy + 1.0);
            const double lambert = (-gx * lx - gy * ly + lz) / n;
            const double relief = (lambert - lz) * kReliefLight * (0.4 + 0.6 * lum);
            c = c * toFloat(1.0 + relief);
            // A tight gloss on the ridges facing the light: lambert to the 24th power.
            const double l3 = std::max(0.0, lambert) * square(std::max(0.0, lambert));
            const double highlight = square(square(square(l3))) * 18.0 * lum;
            c = c + Rgb{1.0F, 1.0F, 1.0F} * toFloat(highlight);

            // The weave: crossing threads, each slightly uneven.
            const double threadX = steadySin(kPi * x / period);
            const double threadY = steadySin(kPi * y / period);
            const bool over =
                (static_cast<int>(x / period) + static_cast<int>(y / period)) % 2 == 0;
            const double thread = over ? threadX * threadX : threadY * threadY;
            const double slub =
                latticeHash(static_cast<int>(x / period), static_cast<int>(y / period), kWeaveSeed);
            const double weave =
                (thread * (0.7 + 0.3 * slub) - 0.5) * kWeaveStrength * (1.0 - lum) * (1.0 - lum);
            c = c + Rgb{1.0F, 0.95F, 0.85F} * toFloat(weave);

            c = c * kGlaze;
            const double u = (x + 0.5) / w - 0.5;
            const double v = (y + 0.5) / h - 0.5;
            const double r = std::sqrt(u * u * 1.6 + v * v * 2.2);
            c = c * toFloat(1.0 - kVignette * smoothstep(0.35, 1.05, r));
            out.at(x, y) = clamp255(c);
        }
    }
    paintLanternLight(out, frame, LanternPass::FinalTouches);
    return out;
}

}  // namespace paint
