#include "paint_plate/sky.h"

#include <cmath>

#include "paint_plate/noise.h"
#include "paint_plate/palette.h"
#include "paint_plate/shaping.h"
#include "paint_plate/steady_math.h"

namespace paint {
namespace {

constexpr std::uint32_t kCloudSeed = 1871;
constexpr std::uint32_t kMariaSeed = 433;
constexpr double kHorizon = 0.63;      // fraction of height where the sky meets the land
constexpr double kGlowWide = 0.28;     // soft halo radius, fraction of width
constexpr double kGlowTight = 0.095;   // bright inner halo radius, fraction of width
constexpr double kCloudStretch = 5.0;  // clouds are torn into long level streaks
constexpr double kCloudScale = 2.6;    // cloud features across the plate width
constexpr double kWindSlant = 0.18;    // streaks rise slightly to the left
// How far toward the moon a cloud edge looks for light, in widths.
constexpr double kRimProbe = 0.012;

// A streak of cloud from one point to another, in width units (y measured in widths too).
struct Streak {
    double x0;
    double y0;
    double x1;
    double y1;
    double width;
};

constexpr Streak kStreaks[] = {
    {0.66, 0.045, 1.02, 0.085, 0.03},  // high over the moon, trailing off to the right
    {0.50, 0.175, 0.98, 0.15, 0.018},  // a thin bar crossing just under the moon's face
    {-0.02, 0.11, 0.36, 0.14, 0.03},   // where the sparks fly
};

Rgb skyGradient(double fy) {
    const double t = std::clamp(fy / kHorizon, 0.0, 1.0);
    const Rgb low = mix(palette::kSkyMid, palette::kFogShadow, 0.35F);
    if (t < 0.55) return mix(palette::kSkyFar, palette::kSkyMid, toFloat(smoothstep(0.0, 0.55, t)));
    return mix(palette::kSkyMid, low, toFloat(smoothstep(0.55, 1.0, t)));
}

// Cloud density in [0, 1] at a point given in width units.
double cloudDensity(double u, double v) {
    const double su = u * kCloudScale + v * kWindSlant * kCloudScale;
    const double sv = v * kCloudScale * kCloudStretch;
    const double warp = fractalNoise(su * 0.7, sv * 0.35, 3, kCloudSeed + 7) - 0.5;
    const double n = fractalNoise(su + warp * 0.9, sv + warp * 1.8, 5, kCloudSeed);
    // Clouds gather in a few broad banks with clear sky between them, and in long
    // wind-torn streaks laid where the composition wants them.
    double banks = smoothstep(0.28, 0.5, fractalNoise(u * 1.3, v * 3.0, 2, kCloudSeed + 11));
    for (const Streak& streak : kStreaks) {
        const double dx = streak.x1 - streak.x0;
        const double dy = streak.y1 - streak.y0;
        const double t = std::clamp(
            ((u - streak.x0) * dx + (v - streak.y0) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
        const double ex = u - (streak.x0 + t * dx);
        const double ey = v - (streak.y0 + t * dy);
        const double taper = steadySin(t * kPi);
        banks = std::max(banks,
                         taper * steadyExp(-(ex * ex + ey * ey) / (streak.width * streak.width)));
    }
    return smoothstep(0.36, 0.56, n) * banks;
}

}  // namespace

void paintSky(Image& canvas, const Frame& frame) {
    const Vec2 moon = frame.at(ravelmoor::MOON_C);
    const double moonRadius = frame.span(kMoonRadius);
    const double width = frame.width();
    for (int y = 0; y < canvas.height(); ++y) {
        const double fy = frame.fy(y + 0.5);
        const Rgb base = skyGradient(fy);
        for (int x = 0; x < canvas.width(); ++x) {
            const Vec2 p{x + 0.5, y + 0.5};
            const double d = length(p - moon) / width;
            const double wide = steadyExp(-(d * d) / (kGlowWide * kGlowWide));
            const double tight = steadyExp(-(d * d) / (kGlowTight * kGlowTight));
            Rgb c = mix(base, palette::kSkyNearMoon, toFloat(wide * 0.85));
            c = mix(c, palette::kMoonGlow, toFloat(tight * 0.75));

            // The disc: a hard edge only against its own glow, maria as soft blotches.
            const double edge = std::clamp(moonRadius - length(p - moon) + 0.5, 0.0, 1.0);
            if (edge > 0.0) {
                const Vec2 q = (p - moon) * (1.0 / moonRadius);
                const double maria = smoothstep(
                    0.52, 0.7, fractalNoise(q.x * 1.6 + 3.0, q.y * 1.6 + 5.0, 4, kMariaSeed));
                const double limb = 1.0 - 0.12 * dot(q, q);
                Rgb disc = mix(palette::kMoonDisc, palette::kMoonMaria, toFloat(maria * 0.9)) *
                           toFloat(limb);
                c = mix(c, disc, toFloat(edge));
            }
            // Clouds thin out toward the horizon and part around the moon's face.
            const double u = p.x / width;
            const double v = p.y / width;
            const double clearing = smoothstep(0.85, 1.3, d / kMoonRadius);
            const double band = 1.0 - smoothstep(kHorizon - 0.25, kHorizon - 0.04, fy);
            const double density = cloudDensity(u, v) * band * (0.15 + 0.85 * clearing);
            if (density > 0.0) {
                // Edges lit by the moon are thin and bright; bodies are dark and cool.
                const double nearMoon = steadyExp(-(d * d) / (0.24 * 0.24));
                // Only near the moon is there light enough to pick out the edges facing it.
                double rimFacing = 0.0;
                if (nearMoon > 0.01) {
                    const Vec2 toward = normalized(moon - p) * kRimProbe;
                    const double below = cloudDensity(u + toward.x, v + toward.y) * band;
                    rimFacing = std::clamp((density - below) * 4.0 + 0.1, 0.0, 1.0);
                }
                // Away from the moon the clouds are paler than the dark sky; against its
                // glow they turn to dark shapes.
                const Rgb paleBody = palette::kCloudBody * 1.3F;
                const Rgb darkBody = mix(palette::kCloudBody, palette::kSkyFar, 0.35F);
                const Rgb body = mix(paleBody, darkBody, toFloat(std::min(1.0, wide * 1.4)));
                const Rgb lit =
                    mix(body, palette::kCloudRim,
                        toFloat(nearMoon * (0.15 + 0.85 * rimFacing) * (1.0 - 0.4 * density)));
                c = mix(c, lit, toFloat(std::min(1.0, density * 1.15)));
            }

            canvas.at(x, y) = c;
        }
    }
}

}  // namespace paint
