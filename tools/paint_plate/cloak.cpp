#include "paint_plate/cloak.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include "paint_plate/geometry.h"
#include "paint_plate/random.h"
#include "paint_plate/steady_math.h"

namespace paint {
namespace {

constexpr std::uint32_t CLOAK_SEED = 331;
constexpr int EDGE_SAMPLES = 48;  // points along each long edge
constexpr int TONGUES = 7;        // strips the wind has torn the trailing edge into

// The edges before the wind ripples them, from the rider back into the wind.
constexpr Vec2 UPPER[] = {{0.497, 0.220}, {0.476, 0.222}, {0.452, 0.229}, {0.420, 0.230},
                          {0.386, 0.222}, {0.345, 0.211}, {0.300, 0.207}, {0.262, 0.220}};
constexpr Vec2 LOWER[] = {{0.486, 0.260}, {0.482, 0.320}, {0.474, 0.372}, {0.448, 0.392},
                          {0.405, 0.396}, {0.352, 0.389}, {0.300, 0.378}};

std::vector<Vec2> curve(const Frame& frame, const Vec2* begin, const Vec2* end) {
    std::vector<Vec2> at;
    for (const Vec2* p = begin; p != end; ++p) at.push_back(frame.at(p->x, p->y));
    return smooth_open(at, 8);
}

// A point at fraction t of a polyline's length.
Vec2 along(const std::vector<Vec2>& line, double t) {
    const double at = std::clamp(t, 0.0, 1.0) * static_cast<double>(line.size() - 1);
    const auto i = std::min(static_cast<std::size_t>(at), line.size() - 2);
    return lerp(line[i], line[i + 1], at - static_cast<double>(i));
}

// The wind runs waves along the cloth, growing toward the free end. `turn` is how far
// the edge curls over there, showing the lining: only on the crests, and more downwind.
struct Wave {
    double amplitude;  // pixels at the free end
    double cycles;     // along the edge
    double phase;
    double offset(double t) const {
        return amplitude * t * steady_sin(2.0 * PI * cycles * t + phase);
    }
    double turn(double t) const {
        return std::max(0.0, steady_sin(2.0 * PI * cycles * t + phase - 0.5)) * t;
    }
};

// An edge sampled evenly, each point pushed across the edge by the wave.
std::vector<Vec2> rippled(const std::vector<Vec2>& base, const Wave& wave, bool reversed) {
    std::vector<Vec2> out;
    for (int i = 0; i <= EDGE_SAMPLES; ++i) {
        const double t = static_cast<double>(i) / EDGE_SAMPLES;
        const double u = reversed ? 1.0 - t : t;
        out.push_back(along(base, u) + Vec2{0.0, wave.offset(u)});
    }
    return out;
}

// The turned-over band of an edge: from the edge itself in to the depth of the curl.
void add_lining(Mask& mask, const std::vector<Vec2>& base, const Wave& wave, double depth,
                double inward) {
    std::vector<Vec2> band;
    std::vector<Vec2> inner;
    for (int i = 0; i <= EDGE_SAMPLES; ++i) {
        const double t = static_cast<double>(i) / EDGE_SAMPLES;
        const Vec2 edge = along(base, t) + Vec2{0.0, wave.offset(t)};
        band.push_back(edge);
        inner.push_back(edge + Vec2{0.0, inward * depth * wave.turn(t)});
    }
    band.insert(band.end(), inner.rbegin(), inner.rend());
    fill_polygon(mask, band);
}

}  // namespace

void shape_cloak(RiderMasks& rider, const Frame& frame) {
    Random random(CLOAK_SEED);
    const std::vector<Vec2> upper = curve(frame, std::begin(UPPER), std::end(UPPER));
    const std::vector<Vec2> lower = curve(frame, std::begin(LOWER), std::end(LOWER));
    const Wave upper_wave{frame.span(0.014), 2.6, 0.4};
    const Wave lower_wave{frame.span(0.016), 2.2, 1.9};

    std::vector<Vec2> outline = rippled(upper, upper_wave, false);
    // The trailing edge, torn into strips of uneven width and length that stream back,
    // each narrowing to a ragged end, with a notch torn in between.
    const Vec2 top = outline.back();
    const Vec2 bottom = along(lower, 1.0) + Vec2{0.0, lower_wave.offset(1.0)};
    double cuts[TONGUES + 1] = {0.0};
    for (int i = 1; i <= TONGUES; ++i) cuts[i] = cuts[i - 1] + 0.6 + random.unit();
    for (double& c : cuts) c /= cuts[TONGUES];
    for (int i = 0; i < TONGUES; ++i) {
        const double bulge_a = steady_sin(cuts[i] * PI) * frame.span(0.030);
        const double bulge_b = steady_sin(cuts[i + 1] * PI) * frame.span(0.030);
        const Vec2 a = lerp(top, bottom, cuts[i]) + Vec2{-bulge_a, 0.0};
        const Vec2 b = lerp(top, bottom, cuts[i + 1]) + Vec2{-bulge_b, 0.0};
        const double reach = frame.span(0.012 + 0.032 * random.unit());
        const double droop = frame.span(0.010 * random.signed_unit());
        const Vec2 root = lerp(a, b, 0.5);
        const Vec2 tip = root + Vec2{-reach, droop + frame.span(0.004)};
        const Vec2 across = b - a;
        // One side out to the tip, a ragged end, and the other side back.
        outline.push_back(a);
        outline.push_back(lerp(a, tip, 0.55) + across * 0.12);
        outline.push_back(tip + across * 0.12 + Vec2{frame.span(0.002), 0.0});
        outline.push_back(tip + across * 0.22);
        outline.push_back(lerp(b, tip, 0.6) - across * 0.08);
        // The tear between two strips runs back into the cloth.
        if (i + 1 < TONGUES) {
            outline.push_back(b + Vec2{frame.span(0.006 + 0.01 * random.unit()), 0.0});
        }
    }
    const std::vector<Vec2> bottom_edge = rippled(lower, lower_wave, true);
    outline.insert(outline.end(), bottom_edge.begin(), bottom_edge.end());
    fill_polygon(rider.cloak, outline);

    // Loose threads frayed from the torn ends.
    for (int i = 0; i < 9; ++i) {
        const double t = random.unit();
        const Vec2 root =
            lerp(top, bottom, t) +
            Vec2{-steady_sin(t * PI) * frame.span(0.03) - frame.span(0.01 * random.unit()), 0.0};
        const double len = frame.span(0.012 + 0.02 * random.unit());
        const double lift = frame.span(0.006 * random.signed_unit());
        const std::vector<PathPoint> thread{
            {root, frame.span(0.0016)},
            {root + Vec2{-len * 0.5, lift * 0.4}, frame.span(0.0011)},
            {root + Vec2{-len, lift}, frame.span(0.0003)}};
        fill_tapered_path(rider.cloak, smooth_open(thread, 4));
    }

    // The lining shows where the upper edge curls over toward the viewer and where the
    // lower edge turns up behind the rider's back.
    add_lining(rider.cloak_lining, upper, upper_wave, frame.span(0.013), 1.0);
    add_lining(rider.cloak_lining, lower, lower_wave, frame.span(0.010), -1.0);
    rider.fan_top = top;
    rider.fan_bottom = bottom;

    // Where it is fastened: gathered over the near shoulder up to the clasp at the collar.
    std::vector<Vec2> drape;
    for (const Vec2 p :
         {Vec2{0.501, 0.219}, Vec2{0.489, 0.212}, Vec2{0.473, 0.219}, Vec2{0.462, 0.238},
          Vec2{0.463, 0.262}, Vec2{0.472, 0.250}, Vec2{0.482, 0.236}, Vec2{0.494, 0.229}}) {
        drape.push_back(frame.at(p.x, p.y));
    }
    fill_polygon(rider.cloak_drape, smooth_closed(drape, 6));
    fill_ellipse(rider.metal, rider.clasp, frame.span(0.0036), frame.span(0.0034), 0.0);
}

}  // namespace paint
