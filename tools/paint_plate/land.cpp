/*
 * Paints the landscape over whatever the canvas already holds, working in plate fractions and
 * turning them into pixels through the Frame. paint_land lays ridge, heath and road first, then
 * the fog banks, then the trees, and hands back the tree coverage; paint_foreground_mist is a
 * separate pass for later. Shapes come from smooth curves, seeded noise and seeded random draws,
 * so the same seeds and plate size repeat the same scene. Masks are made at the frame's size but
 * read at canvas coordinates, and Grid does no bounds check, so the canvas must match the frame.
 */
#include "paint_plate/land.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "paint_plate/blur.h"
#include "paint_plate/geometry.h"
#include "paint_plate/noise.h"
#include "paint_plate/palette.h"
#include "paint_plate/random.h"
#include "paint_plate/shaping.h"
#include "paint_plate/steady_math.h"

namespace paint {
namespace {

// One seed per feature keeps their patterns unrelated. Some noise fields add a small offset to a
// seed (GROUND_SEED + 5, for instance), so new seeds should stay clear of those sums.
constexpr std::uint32_t RIDGE_SEED = 97;
constexpr std::uint32_t GROUND_SEED = 211;
constexpr std::uint32_t FOG_SEED = 577;
constexpr std::uint32_t MIST_SEED = 1013;
constexpr std::uint32_t TREE_SEED = 1879;
constexpr std::uint32_t PUDDLE_SEED = 2411;
// Shared by puddle_mask and paint_ground, which keeps the pools lying in the drawn ruts.
constexpr double RUTS[] = {0.3, 0.68};  // across the road, from its far edge to its near edge
constexpr double HORIZON = 0.635;       // fraction of height

// Sways 0.012 either side of HORIZON, from 0.623 to 0.647. The fog and the trees' veil use the
// flat HORIZON instead.
double horizon_at(double fx) { return HORIZON + 0.012 * steady_sin(fx * 5.0 + 1.0); }

// Fraction of height of the far ridge's crest; it rises toward the right edge.
double ridge_at(double fx) {
    // No rise left of the middle, full rise at the right edge: there the crest averages 0.645 -
    // 0.13 = 0.515. Roughness grows with the rise, its weight going from 0.4 to 1.4.
    const double rise = smoothstep(0.5, 1.0, fx);
    const double rough = fractal_noise(fx * 9.0, 0.5, 4, RIDGE_SEED) - 0.5;
    return HORIZON + 0.01 - 0.13 * rise - 0.035 * rough * (0.4 + rise);
}

// Rain water standing in the ruts, each pool mirroring the sky; the ones under the
// moon catch its glow. Kept clear of the hooves so they stay on solid road.
Mask puddle_mask(const Frame& frame) {
    Mask puddles(frame.width(), frame.height());
    Random random(PUDDLE_SEED);
    constexpr int PUDDLES = 14;
    for (int i = 0; i < PUDDLES; ++i) {
        const double fx = 0.05 + 0.93 * random.unit();
        const double rut = i % 2 == 0 ? RUTS[0] : RUTS[1];
        bool near_hoof = false;
        for (const ravelmoor::PlatePoint hoof : ravelmoor::HOOVES) {
            near_hoof = near_hoof || std::abs(fx - hoof.x) < 0.06;
        }
        // Skipping here leaves out the size and tilt draws, so moving a hoof can also change every
        // pool that comes after it.
        if (near_hoof) continue;
        // Places the pool on its rut. At fx = 0.5 the road runs from about 0.791 to 0.985, so the
        // rut at 0.3 puts it at about 0.849.
        const double fy = road_top(fx) + rut * (road_bottom(fx) - road_top(fx));
        // Pools grow to the right, where the road comes nearer to the viewer.
        const double size = (0.012 + 0.02 * random.unit()) * (0.4 + fx);
        fill_ellipse(puddles, frame.at(fx, fy), frame.span(size), frame.span(size * 0.16),
                     0.05 * random.signed_unit());
    }
    return blurred(puddles, frame.span(0.0015));
}

// Works back to front, each layer mixed over the last: ridge, heath, road. Pixels above both ridge
// and horizon and off the road keep their old colour, so the sky has to be painted beforehand.
void paint_ground(Image& canvas, const Frame& frame) {
    const Mask puddles = puddle_mask(frame);
    // Everything that depends on the column alone, worked out once per column.
    struct Column {
        double ridge;
        double horizon;
        double road_top;
        double road_bottom;
        double fringe;
    };
    std::vector<Column> columns(static_cast<std::size_t>(canvas.width()));
    for (int x = 0; x < canvas.width(); ++x) {
        const double fx = frame.fx(x + 0.5);
        columns[static_cast<std::size_t>(x)] = {
            ridge_at(fx), horizon_at(fx), road_top(fx), road_bottom(fx),
            0.06 * (fractal_noise(fx * 30.0, 3.0, 3, GROUND_SEED + 9) - 0.5)};
    }
    for (int y = 0; y < canvas.height(); ++y) {
        const double fy = frame.fy(y + 0.5);
        for (int x = 0; x < canvas.width(); ++x) {
            const double fx = frame.fx(x + 0.5);
            Rgb c = canvas.at(x, y);
            const Column& column = columns[static_cast<std::size_t>(x)];
            const double ridge = column.ridge;
            if (fy > ridge) {
                // The ridge pales toward its foot, where it sinks into the valley fog.
                const double depth = smoothstep(ridge, HORIZON + 0.01, fy);
                const Rgb ridge_colour =
                    mix(palette::FAR_RIDGE * 0.75F, palette::FOG_SHADOW, to_float(depth * 0.8));
                // The distance below the crest in pixels, plus a half, gives the cover: a quarter
                // pixel gives 0.75, half a pixel or more gives 1. This softens the edge at any
                // plate size.
                c = mix(c, ridge_colour,
                        to_float(std::clamp((fy - ridge) * frame.height() + 0.5, 0.0, 1.0)));
            }
            const double horizon = column.horizon;
            if (fy > horizon) {
                // Heather and tussocks, darkening toward the viewer.
                const double near = smoothstep(horizon, 1.0, fy);
                const double tuft = fractal_noise(fx * 40.0, fy * 90.0, 3, GROUND_SEED);
                Rgb land = mix(palette::FOG_SHADOW, palette::NEAR_LAND,
                               to_float(smoothstep(0.0, 0.3, near)));
                land = land * to_float(0.75 + 0.5 * tuft);
                c = mix(c, land,
                        to_float(std::clamp((fy - horizon) * frame.height() + 0.5, 0.0, 1.0)));
            }
            const double top = column.road_top;
            const double bottom = column.road_bottom;
            // 0 at the far edge, 1 at the near edge. The divisor is 0.03 at the left of the plate
            // and 0.38 at the right; changes to road_top or road_bottom must keep it above zero.
            const double across = (fy - top) / (bottom - top);
            const double fringe = column.fringe;
            // Slightly wider than the road, but the edge covers below reach zero by these limits,
            // so the cut leaves no seam. The 1.1 + fringe here has to match near_edge.
            if (across > -0.1 && across < 1.1 + fringe) {
                const double grit = fractal_noise(fx * 60.0, fy * 160.0, 3, GROUND_SEED + 5);
                Rgb road = mix(palette::ROAD, palette::RUTS, to_float(0.35 * grit));
                // Two wheel ruts, darker and wet.
                for (double rut : RUTS) {
                    // Width is measured in fractions of the road, so the ruts broaden with it
                    // toward the right.
                    const double r = bell((across - rut) / 0.05);
                    road = mix(road, palette::RUTS, to_float(r * 0.85));
                }
                const float pool = puddles.at(x, y);
                // Water goes on after the ruts so it covers them, and before the mist so distance
                // fades it too.
                if (pool > 0.0F) {
                    const double glow = bell((fx - ravelmoor::MOON_C.x) / 0.1);
                    const Rgb sky = mix(palette::SKY_MID, palette::FOG_MOONLIT, 0.6F);
                    road = mix(road, mix(sky, palette::MOON_GLOW, to_float(glow)), pool * 0.9F);
                }
                // The far end of the track lies in the mist; the near verge sinks into shadow.
                const double distance = 1.0 - smoothstep(0.0, 0.6, fx);
                road = mix(road, palette::FOG_MOONLIT, to_float(distance * 0.5));
                road = road * to_float(1.0 - 0.3 * smoothstep(0.7, 1.1, across));
                // Gains 0.35 per pixel, so the far edge is solid about three pixels in.
                const double far_edge = std::clamp((fy - top) * frame.height() * 0.35, 0.0, 1.0);
                const double near_edge = smoothstep(1.1 + fringe, 1.0 + fringe, across);
                c = mix(c, road, to_float(far_edge * near_edge));
            }
            canvas.at(x, y) = c;
        }
    }
}

// One tree: a trunk and branches that all bend away from the wind, to the left.
void grow_branch(Mask& mask, Random& random, Vec2 base, double angle, double length, double radius,
                 int depth) {
    // Draws one limb as a chain of short segments, then calls itself for the limbs that fork from
    // it. All share one Random, so an extra draw anywhere changes everything grown afterwards.
    std::vector<PathPoint> path;
    constexpr int SEGMENTS = 6;
    Vec2 p = base;
    double a = angle;
    path.push_back({p, radius});
    for (int i = 1; i <= SEGMENTS; ++i) {
        // The wind pushes every limb toward the left (angle toward pi), twigs most.
        const double bend = 0.06 * steady_sin(a) * (0.7 + depth) + random.signed_unit() * 0.16;
        // The turn adds up along the limb. Its wind part is positive below pi and negative above,
        // so headings settle toward pi, which is left.
        a += bend;
        // Rows count downward, so the sine is negated to make pi / 2 point up.
        p = p + Vec2{steady_cos(a), -steady_sin(a)} * (length / SEGMENTS);
        path.push_back({p, radius * (1.0 - 0.7 * i / SEGMENTS)});
    }
    fill_tapered_path(mask, smooth_open(path, 3));
    // Tested after drawing, so the last twigs still show. The radius is in pixels, so plate size
    // can change how many limbs grow and, through the shared draws, the shape of later ones.
    if (depth >= 5 || radius < 0.5) return;
    const int children = 2 + static_cast<int>(random.below(depth == 0 ? 3U : 2U));
    for (int c = 0; c < children; ++c) {
        const double at = 0.3 + 0.65 * random.unit();
        // at runs from 0.3 to 0.95, giving points 1 to 5 of 0 to 6: no child starts at the base or
        // the tip. The smoothed curve passes through these points, so forks sit on the drawn limb.
        const auto index = std::min(path.size() - 1, static_cast<std::size_t>(at * SEGMENTS));
        const Vec2 from = path[index].at;
        const double side = (c % 2 == 0 ? 1.0 : -1.0);
        // Children alternate sides around the heading at the limb's tip, not at the fork; the
        // extra 0.15 tips them all to the left.
        const double child_angle = a + side * (0.35 + 0.5 * random.unit()) + 0.15;
        // A limb of radius 10 has 6.5 left at point 3, so a child there starts at 6.5 * 0.72 =
        // 4.68.
        grow_branch(mask, random, from, child_angle, length * (0.55 + 0.2 * random.unit()),
                    path[index].radius * 0.72, depth + 1);
    }
}

Mask tree_mask(const Frame& frame) {
    Mask trees(frame.width(), frame.height());
    Random random(TREE_SEED);
    struct Tree {
        double fx;
        double height;  // fraction of plate height
        double lean;    // radians from vertical, toward the left
    };
    constexpr Tree TREES[] = {{0.035, 0.62, 0.22},
                              {0.105, 0.46, 0.34},
                              {0.165, 0.3, 0.42},
                              {0.875, 0.2, 0.4},
                              {0.935, 0.3, 0.3}};
    for (const Tree& tree : TREES) {
        // Set a little below the horizon so the trunk's foot stands in the land.
        const double ground_y = horizon_at(tree.fx) + 0.015;
        const Vec2 base = frame.at(tree.fx, ground_y);
        // Only the trunk's length; the limbs add the rest of the height.
        const double length = tree.height * frame.height() * 0.45;
        grow_branch(trees, random, base, PI / 2 + tree.lean, length,
                    frame.span(0.0048) * tree.height / 0.4, 0);
    }
    return trees;
}

Mask paint_trees(Image& canvas, const Frame& frame) {
    Mask trees = tree_mask(frame);
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            const float cover = trees.at(x, y);
            if (cover <= 0.0F) continue;
            // Trees on the horizon stand in the fog's veil; their tops are clearer.
            const double fy = frame.fy(y + 0.5);
            // Clear above 0.515 and rising to 0.6 at 0.665, so even a trunk's foot keeps some of
            // its own dark.
            const double veil = 0.6 * smoothstep(HORIZON - 0.12, HORIZON + 0.03, fy);
            const Rgb tree = mix(palette::NEAR_LAND, palette::FOG_SHADOW, to_float(veil));
            canvas.at(x, y) = mix(canvas.at(x, y), tree, cover);
        }
    }
    return trees;
}

void paint_fog_banks(Image& canvas, const Frame& frame) {
    for (int y = 0; y < canvas.height(); ++y) {
        const double fy = frame.fy(y + 0.5);
        // Banks lie low: densest just above the horizon, thinning upward and toward the road.
        const double band = smoothstep(HORIZON - 0.11, HORIZON - 0.01, fy) *
                            (1.0 - 0.65 * smoothstep(HORIZON + 0.04, 0.86, fy));
        // Rows above 0.525 have no fog, and leaving early saves their noise. Lower down the band
        // never falls under 0.35.
        if (band <= 0.0) continue;
        for (int x = 0; x < canvas.width(); ++x) {
            const double fx = frame.fx(x + 0.5);
            const double u = fx * 3.0;
            const double v = fy * 22.0;
            // Shifting the look-up by a second noise bends the banks. The much larger scale down
            // than across stretches them flat.
            const double warp = fractal_noise(u * 0.5, v * 0.3, 3, FOG_SEED + 3) - 0.5;
            const double n = fractal_noise(u + warp, v + warp * 3.0, 4, FOG_SEED);
            // Noise under 0.3 leaves clear gaps between banks.
            const double density = band * smoothstep(0.3, 0.75, n);
            // Fog under the moon is lit; toward the edges it falls into shadow.
            const double lit = bell((fx - ravelmoor::MOON_C.x) / 0.35);
            const Rgb fog =
                mix(mix(palette::FOG_SHADOW, palette::FOG_MOONLIT, to_float(0.4 + 0.6 * lit)),
                    palette::GROUND_MIST, to_float(lit * smoothstep(0.5, 0.9, n) * 0.6));
            canvas.at(x, y) = mix(canvas.at(x, y), fog, to_float(density * 0.85));
        }
    }
}

}  // namespace

// The far edge climbs steeply at first and then flattens, while the near edge is straight and
// leaves the plate's bottom past fx = 0.53. The max keeps a negative base out of the fractional
// power.
double road_top(double fx) { return 0.705 + 0.15 * steady_pow(std::max(fx, 0.0), 0.8); }
double road_bottom(double fx) { return 0.735 + 0.5 * fx; }

// Trees come last because they carry their own veil; painted earlier, they would be fogged twice.
Mask paint_land(Image& canvas, const Frame& frame) {
    paint_ground(canvas, frame);
    paint_fog_banks(canvas, frame);
    return paint_trees(canvas, frame);
}

void paint_foreground_mist(Image& canvas, const Frame& frame) {
    for (int y = 0; y < canvas.height(); ++y) {
        const double fy = frame.fy(y + 0.5);
        // Nothing above 0.68, full strength from 0.8 down.
        const double band = smoothstep(0.68, 0.8, fy);
        if (band <= 0.0) continue;
        for (int x = 0; x < canvas.width(); ++x) {
            const double fx = frame.fx(x + 0.5);
            const double warp = fractal_noise(fx * 2.0, fy * 6.0, 3, MIST_SEED + 1) - 0.5;
            const double n = fractal_noise(fx * 4.0 + warp, fy * 30.0 + warp * 4.0, 4, MIST_SEED);
            // Thin streaks trailing left, kept light over the striking hooves.
            double density = band * smoothstep(0.5, 0.85, n) * 0.3;
            // Each hoof thins the mist around it: a tenth remains at its centre, and about two
            // thirds at 0.03 to the side. Factors multiply, so hooves close together clear more.
            for (const ravelmoor::PlatePoint hoof : ravelmoor::HOOVES) {
                const double dx = (fx - hoof.x) / 0.03;
                const double dy = (fy - hoof.y) / 0.04;
                density *= 1.0 - 0.9 * steady_exp(-(dx * dx + dy * dy));
            }
            canvas.at(x, y) = mix(canvas.at(x, y), palette::GROUND_MIST, to_float(density));
        }
    }
}

}  // namespace paint
