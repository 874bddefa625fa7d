#include "paint_plate/sky.h"

#include <cmath>

#include "paint_plate/noise.h"
#include "paint_plate/palette.h"
#include "paint_plate/shaping.h"
#include "paint_plate/steady_math.h"

namespace paint {
namespace {

constexpr std::uint32_t CLOUD_SEED = 1871;
constexpr std::uint32_t MARIA_SEED = 433;
constexpr double HORIZON = 0.63;       // fraction of height where the sky meets the land
constexpr double GLOW_WIDE = 0.28;     // soft halo radius, fraction of width
constexpr double GLOW_TIGHT = 0.095;   // bright inner halo radius, fraction of width
constexpr double CLOUD_STRETCH = 5.0;  // clouds are torn into long level streaks
constexpr double CLOUD_SCALE = 2.6;    // cloud features across the plate width
constexpr double WIND_SLANT = 0.18;    // streaks rise slightly to the left
// How far toward the moon a cloud edge looks for light, in widths.
constexpr double RIM_PROBE = 0.012;

// A streak of cloud from one point to another, in width units (y measured in widths too).
struct Streak {
    double x0;
    double y0;
    double x1;
    double y1;
    double width;
};

constexpr Streak STREAKS[] = {
    {0.66, 0.045, 1.02, 0.085, 0.03},  // high over the moon, trailing off to the right
    {0.50, 0.175, 0.98, 0.15, 0.018},  // a thin bar crossing just under the moon's face
    {-0.02, 0.11, 0.36, 0.14, 0.03},   // where the sparks fly
};

Rgb sky_gradient(double fy) {
    const double t = std::clamp(fy / HORIZON, 0.0, 1.0);
    const Rgb low = mix(palette::SKY_MID, palette::FOG_SHADOW, 0.35F);
    if (t < 0.55)
        return mix(palette::SKY_FAR, palette::SKY_MID, to_float(smoothstep(0.0, 0.55, t)));
    return mix(palette::SKY_MID, low, to_float(smoothstep(0.55, 1.0, t)));
}

// Cloud density in [0, 1] at a point given in width units.
double cloud_density(double u, double v) {
    const double su = u * CLOUD_SCALE + v * WIND_SLANT * CLOUD_SCALE;
    const double sv = v * CLOUD_SCALE * CLOUD_STRETCH;
    const double warp = fractal_noise(su * 0.7, sv * 0.35, 3, CLOUD_SEED + 7) - 0.5;
    const double n = fractal_noise(su + warp * 0.9, sv + warp * 1.8, 5, CLOUD_SEED);
    // Clouds gather in a few broad banks with clear sky between them, and in long
    // wind-torn streaks laid where the composition wants them.
    double banks = smoothstep(0.28, 0.5, fractal_noise(u * 1.3, v * 3.0, 2, CLOUD_SEED + 11));
    for (const Streak& streak : STREAKS) {
        const double dx = streak.x1 - streak.x0;
        const double dy = streak.y1 - streak.y0;
        const double t = std::clamp(
            ((u - streak.x0) * dx + (v - streak.y0) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
        const double ex = u - (streak.x0 + t * dx);
        const double ey = v - (streak.y0 + t * dy);
        const double taper = steady_sin(t * PI);
        banks = std::max(banks,
                         taper * steady_exp(-(ex * ex + ey * ey) / (streak.width * streak.width)));
    }
    return smoothstep(0.36, 0.56, n) * banks;
}

}  // namespace

void paint_sky(Image& canvas, const Frame& frame) {
    const Vec2 moon = frame.at(ravelmoor::MOON_C);
    const double moon_radius = frame.span(MOON_RADIUS);
    const double width = frame.width();
    for (int y = 0; y < canvas.height(); ++y) {
        const double fy = frame.fy(y + 0.5);
        const Rgb base = sky_gradient(fy);
        for (int x = 0; x < canvas.width(); ++x) {
            const Vec2 p{x + 0.5, y + 0.5};
            const double d = length(p - moon) / width;
            const double wide = steady_exp(-(d * d) / (GLOW_WIDE * GLOW_WIDE));
            const double tight = steady_exp(-(d * d) / (GLOW_TIGHT * GLOW_TIGHT));
            Rgb c = mix(base, palette::SKY_NEAR_MOON, to_float(wide * 0.85));
            c = mix(c, palette::MOON_GLOW, to_float(tight * 0.75));

            // The disc: a hard edge only against its own glow, maria as soft blotches.
            const double edge = std::clamp(moon_radius - length(p - moon) + 0.5, 0.0, 1.0);
            if (edge > 0.0) {
                const Vec2 q = (p - moon) * (1.0 / moon_radius);
                const double maria = smoothstep(
                    0.52, 0.7, fractal_noise(q.x * 1.6 + 3.0, q.y * 1.6 + 5.0, 4, MARIA_SEED));
                const double limb = 1.0 - 0.12 * dot(q, q);
                Rgb disc = mix(palette::MOON_DISC, palette::MOON_MARIA, to_float(maria * 0.9)) *
                           to_float(limb);
                c = mix(c, disc, to_float(edge));
            }
            // Clouds thin out toward the horizon and part around the moon's face.
            const double u = p.x / width;
            const double v = p.y / width;
            const double clearing = smoothstep(0.85, 1.3, d / MOON_RADIUS);
            const double band = 1.0 - smoothstep(HORIZON - 0.25, HORIZON - 0.04, fy);
            const double density = cloud_density(u, v) * band * (0.15 + 0.85 * clearing);
            if (density > 0.0) {
                // Edges lit by the moon are thin and bright; bodies are dark and cool.
                const double near_moon = steady_exp(-(d * d) / (0.24 * 0.24));
                // Only near the moon is there light enough to pick out the edges facing it.
                double rim_facing = 0.0;
                if (near_moon > 0.01) {
                    const Vec2 toward = normalized(moon - p) * RIM_PROBE;
                    const double below = cloud_density(u + toward.x, v + toward.y) * band;
                    rim_facing = std::clamp((density - below) * 4.0 + 0.1, 0.0, 1.0);
                }
                // Away from the moon the clouds are paler than the dark sky; against its
                // glow they turn to dark shapes.
                const Rgb pale_body = palette::CLOUD_BODY * 1.3F;
                const Rgb dark_body = mix(palette::CLOUD_BODY, palette::SKY_FAR, 0.35F);
                const Rgb body = mix(pale_body, dark_body, to_float(std::min(1.0, wide * 1.4)));
                const Rgb lit =
                    mix(body, palette::CLOUD_RIM,
                        to_float(near_moon * (0.15 + 0.85 * rim_facing) * (1.0 - 0.4 * density)));
                c = mix(c, lit, to_float(std::min(1.0, density * 1.15)));
            }

            canvas.at(x, y) = c;
        }
    }
}

}  // namespace paint
