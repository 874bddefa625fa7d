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

constexpr std::uint32_t kRidgeSeed = 97;
constexpr std::uint32_t kGroundSeed = 211;
constexpr std::uint32_t kFogSeed = 577;
constexpr std::uint32_t kMistSeed = 1013;
constexpr std::uint32_t kTreeSeed = 1879;
constexpr std::uint32_t kPuddleSeed = 2411;
constexpr double kRuts[] = {0.3, 0.68};  // across the road, from its far edge to its near edge
constexpr double kHorizon = 0.635;       // fraction of height

double horizonAt(double fx) { return kHorizon + 0.012 * steadySin(fx * 5.0 + 1.0); }

// Fraction of height of the far ridge's crest; it rises toward the right edge.
double ridgeAt(double fx) {
    const double rise = smoothstep(0.5, 1.0, fx);
    const double rough = fractalNoise(fx * 9.0, 0.5, 4, kRidgeSeed) - 0.5;
    return kHorizon + 0.01 - 0.13 * rise - 0.035 * rough * (0.4 + rise);
}

// Rain water standing in the ruts, each pool mirroring the sky; the ones under the
// moon catch its glow. Kept clear of the hooves so they stay on solid road.
Mask puddleMask(const Frame& frame) {
    Mask puddles(frame.width(), frame.height());
    Random random(kPuddleSeed);
    constexpr int kPuddles = 14;
    for (int i = 0; i < kPuddles; ++i) {
        const double fx = 0.05 + 0.93 * random.unit();
        const double rut = i % 2 == 0 ? kRuts[0] : kRuts[1];
        bool nearHoof = false;
        for (const ravelmoor::PlatePoint hoof : ravelmoor::HOOVES) {
            nearHoof = nearHoof || std::abs(fx - hoof.x) < 0.06;
        }
        if (nearHoof) continue;
        const double fy = roadTop(fx) + rut * (roadBottom(fx) - roadTop(fx));
        const double size = (0.012 + 0.02 * random.unit()) * (0.4 + fx);
        fillEllipse(puddles, frame.at(fx, fy), frame.span(size), frame.span(size * 0.16),
                    0.05 * random.signedUnit());
    }
    return blurred(puddles, frame.span(0.0015));
}

void paintGround(Image& canvas, const Frame& frame) {
    const Mask puddles = puddleMask(frame);
    // Everything that depends on the column alone, worked out once per column.
    struct Column {
        double ridge;
        double horizon;
        double roadTop;
        double roadBottom;
        double fringe;
    };
    std::vector<Column> columns(static_cast<std::size_t>(canvas.width()));
    for (int x = 0; x < canvas.width(); ++x) {
        const double fx = frame.fx(x + 0.5);
        columns[static_cast<std::size_t>(x)] = {
            ridgeAt(fx), horizonAt(fx), roadTop(fx), roadBottom(fx),
            0.06 * (fractalNoise(fx * 30.0, 3.0, 3, kGroundSeed + 9) - 0.5)};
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
                const double depth = smoothstep(ridge, kHorizon + 0.01, fy);
                const Rgb ridgeColour =
                    mix(palette::kFarRidge * 0.75F, palette::kFogShadow, toFloat(depth * 0.8));
                c = mix(c, ridgeColour,
                        toFloat(std::clamp((fy - ridge) * frame.height() + 0.5, 0.0, 1.0)));
            }
            const double horizon = column.horizon;
            if (fy > horizon) {
                // Heather and tussocks, darkening toward the viewer.
                const double near = smoothstep(horizon, 1.0, fy);
                const double tuft = fractalNoise(fx * 40.0, fy * 90.0, 3, kGroundSeed);
                Rgb land = mix(palette::kFogShadow, palette::kNearLand,
                               toFloat(smoothstep(0.0, 0.3, near)));
                land = land * toFloat(0.75 + 0.5 * tuft);
                c = mix(c, land,
                        toFloat(std::clamp((fy - horizon) * frame.height() + 0.5, 0.0, 1.0)));
            }
            const double top = column.roadTop;
            const double bottom = column.roadBottom;
            const double across = (fy - top) / (bottom - top);
            const double fringe = column.fringe;
            if (across > -0.1 && across < 1.1 + fringe) {
                const double grit = fractalNoise(fx * 60.0, fy * 160.0, 3, kGroundSeed + 5);
                Rgb road = mix(palette::kRoad, palette::kRuts, toFloat(0.35 * grit));
                // Two wheel ruts, darker and wet.
                for (double rut : kRuts) {
                    const double r = bell((across - rut) / 0.05);
                    road = mix(road, palette::kRuts, toFloat(r * 0.85));
                }
                const float pool = puddles.at(x, y);
                if (pool > 0.0F) {
                    const double glow = bell((fx - ravelmoor::MOON_C.x) / 0.1);
                    const Rgb sky = mix(palette::kSkyMid, palette::kFogMoonlit, 0.6F);
                    road = mix(road, mix(sky, palette::kMoonGlow, toFloat(glow)), pool * 0.9F);
                }
                // The far end of the track lies in the mist; the near verge sinks into shadow.
                const double distance = 1.0 - smoothstep(0.0, 0.6, fx);
                road = mix(road, palette::kFogMoonlit, toFloat(distance * 0.5));
                road = road * toFloat(1.0 - 0.3 * smoothstep(0.7, 1.1, across));
                const double farEdge = std::clamp((fy - top) * frame.height() * 0.35, 0.0, 1.0);
                const double nearEdge = smoothstep(1.1 + fringe, 1.0 + fringe, across);
                c = mix(c, road, toFloat(farEdge * nearEdge));
            }
            canvas.at(x, y) = c;
        }
    }
}

// One tree: a trunk and branches that all bend away from the wind, to the left.
void growBranch(Mask& mask, Random& random, Vec2 base, double angle, double length, double radius,
                int depth) {
    std::vector<PathPoint> path;
    constexpr int kSegments = 6;
    Vec2 p = base;
    double a = angle;
    path.push_back({p, radius});
    for (int i = 1; i <= kSegments; ++i) {
        // The wind pushes every limb toward the left (angle toward pi), twigs most.
        const double bend = 0.06 * steadySin(a) * (0.7 + depth) + random.signedUnit() * 0.16;
        a += bend;
        p = p + Vec2{steadyCos(a), -steadySin(a)} * (length / kSegments);
        path.push_back({p, radius * (1.0 - 0.7 * i / kSegments)});
    }
    fillTaperedPath(mask, smoothOpen(path, 3));
    if (depth >= 5 || radius < 0.5) return;
    const int children = 2 + static_cast<int>(random.below(depth == 0 ? 3U : 2U));
    for (int c = 0; c < children; ++c) {
        const double at = 0.3 + 0.65 * random.unit();
        const auto index = std::min(path.size() - 1, static_cast<std::size_t>(at * kSegments));
        const Vec2 from = path[index].at;
        const double side = (c % 2 == 0 ? 1.0 : -1.0);
        const double childAngle = a + side * (0.35 + 0.5 * random.unit()) + 0.15;
        growBranch(mask, random, from, childAngle, length * (0.55 + 0.2 * random.unit()),
                   path[index].radius * 0.72, depth + 1);
    }
}

Mask treeMask(const Frame& frame) {
    Mask trees(frame.width(), frame.height());
    Random random(kTreeSeed);
    struct Tree {
        double fx;
        double height;  // fraction of plate height
        double lean;    // radians from vertical, toward the left
    };
    constexpr Tree kTrees[] = {{0.035, 0.62, 0.22},
                               {0.105, 0.46, 0.34},
                               {0.165, 0.3, 0.42},
                               {0.875, 0.2, 0.4},
                               {0.935, 0.3, 0.3}};
    for (const Tree& tree : kTrees) {
        const double groundY = horizonAt(tree.fx) + 0.015;
        const Vec2 base = frame.at(tree.fx, groundY);
        const double length = tree.height * frame.height() * 0.45;
        growBranch(trees, random, base, kPi / 2 + tree.lean, length,
                   frame.span(0.0048) * tree.height / 0.4, 0);
    }
    return trees;
}

Mask paintTrees(Image& canvas, const Frame& frame) {
    Mask trees = treeMask(frame);
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            const float cover = trees.at(x, y);
            if (cover <= 0.0F) continue;
            // Trees on the horizon stand in the fog's veil; their tops are clearer.
            const double fy = frame.fy(y + 0.5);
            const double veil = 0.6 * smoothstep(kHorizon - 0.12, kHorizon + 0.03, fy);
            const Rgb tree = mix(palette::kNearLand, palette::kFogShadow, toFloat(veil));
            canvas.at(x, y) = mix(canvas.at(x, y), tree, cover);
        }
    }
    return trees;
}

void paintFogBanks(Image& canvas, const Frame& frame) {
    for (int y = 0; y < canvas.height(); ++y) {
        const double fy = frame.fy(y + 0.5);
        // Banks lie low: densest just above the horizon, thinning upward and toward the road.
        const double band = smoothstep(kHorizon - 0.11, kHorizon - 0.01, fy) *
                            (1.0 - 0.65 * smoothstep(kHorizon + 0.04, 0.86, fy));
        if (band <= 0.0) continue;
        for (int x = 0; x < canvas.width(); ++x) {
            const double fx = frame.fx(x + 0.5);
            const double u = fx * 3.0;
            const double v = fy * 22.0;
            const double warp = fractalNoise(u * 0.5, v * 0.3, 3, kFogSeed + 3) - 0.5;
            const double n = fractalNoise(u + warp, v + warp * 3.0, 4, kFogSeed);
            const double density = band * smoothstep(0.3, 0.75, n);
            // Fog under the moon is lit; toward the edges it falls into shadow.
            const double lit = bell((fx - ravelmoor::MOON_C.x) / 0.35);
            const Rgb fog =
                mix(mix(palette::kFogShadow, palette::kFogMoonlit, toFloat(0.4 + 0.6 * lit)),
                    palette::kGroundMist, toFloat(lit * smoothstep(0.5, 0.9, n) * 0.6));
            canvas.at(x, y) = mix(canvas.at(x, y), fog, toFloat(density * 0.85));
        }
    }
}

}  // namespace

double roadTop(double fx) { return 0.705 + 0.15 * steadyPow(std::max(fx, 0.0), 0.8); }
double roadBottom(double fx) { return 0.735 + 0.5 * fx; }

Mask paintLand(Image& canvas, const Frame& frame) {
    paintGround(canvas, frame);
    paintFogBanks(canvas, frame);
    return paintTrees(canvas, frame);
}

void paintForegroundMist(Image& canvas, const Frame& frame) {
    for (int y = 0; y < canvas.height(); ++y) {
        const double fy = frame.fy(y + 0.5);
        const double band = smoothstep(0.68, 0.8, fy);
        if (band <= 0.0) continue;
        for (int x = 0; x < canvas.width(); ++x) {
            const double fx = frame.fx(x + 0.5);
            const double warp = fractalNoise(fx * 2.0, fy * 6.0, 3, kMistSeed + 1) - 0.5;
            const double n = fractalNoise(fx * 4.0 + warp, fy * 30.0 + warp * 4.0, 4, kMistSeed);
            // Thin streaks trailing left, kept light over the striking hooves.
            double density = band * smoothstep(0.5, 0.85, n) * 0.3;
            for (const ravelmoor::PlatePoint hoof : ravelmoor::HOOVES) {
                const double dx = (fx - hoof.x) / 0.03;
                const double dy = (fy - hoof.y) / 0.04;
                density *= 1.0 - 0.9 * steadyExp(-(dx * dx + dy * dy));
            }
            canvas.at(x, y) = mix(canvas.at(x, y), palette::kGroundMist, toFloat(density));
        }
    }
}

}  // namespace paint
