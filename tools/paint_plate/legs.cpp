#include "paint_plate/legs.h"

#include <initializer_list>
#include <vector>

#include "camera/plate_anchors.h"
#include "paint_plate/geometry.h"
#include "paint_plate/limb.h"

namespace paint {
namespace {

constexpr int SAMPLES_PER_SPAN = 6;
constexpr double HOOF_SIZE = 0.0118;  // coronet to ground, fraction of width

// The hoof in its own axes, in hoof sizes from the middle of the coronet: u runs
// toward the toe, v from the coronet toward the ground surface.
struct HoofPoint {
    double u;
    double v;
};
constexpr HoofPoint HOOF_WALL[] = {
    {-0.50, 0.00}, {0.40, -0.06}, {1.02, 1.00}, {-0.72, 1.00}, {-0.82, 0.58}};
// The sole's edge: a narrow band along the ground surface, inside the wall.
constexpr HoofPoint SOLE_EDGE[] = {{-0.70, 0.80}, {0.90, 0.80}, {1.02, 1.00}, {-0.72, 1.00}};
// A hoof curled back in the air turns its sole half toward the viewer: a wider band.
constexpr HoofPoint SOLE_TURNED[] = {{-0.72, 0.60}, {0.80, 0.62}, {1.10, 1.06}, {-0.74, 1.08}};
// The point of a planted hoof that stands on its anchor: low in the wall, just above
// the sole's edge, so the anchor falls on dark horn.
constexpr HoofPoint HOOF_FOOTING{0.15, 0.72};

struct HoofAxes {
    Vec2 coronet;
    Vec2 down;  // unit, from the coronet toward the ground surface
    double size;
    Vec2 at(HoofPoint p) const {
        const Vec2 toe_ward{down.y, -down.x};
        return coronet + toe_ward * (p.u * size) + down * (p.v * size);
    }
};

void add_hoof(LegMasks& legs, const HoofAxes& hoof, bool turned) {
    std::vector<Vec2> wall;
    for (const HoofPoint p : HOOF_WALL) wall.push_back(hoof.at(p));
    fill_polygon(legs.horn, wall);
    std::vector<Vec2> sole;
    if (turned) {
        for (const HoofPoint p : SOLE_TURNED) sole.push_back(hoof.at(p));
    } else {
        for (const HoofPoint p : SOLE_EDGE) sole.push_back(hoof.at(p));
    }
    fill_polygon(legs.soles, sole);
}

// A hoof flat on the road with its footing on the anchor: the coronet straight above.
HoofAxes planted_hoof(const Frame& frame, ravelmoor::PlatePoint ground) {
    const double size = frame.span(HOOF_SIZE);
    const Vec2 footing = frame.at(ground);
    return {footing - Vec2{HOOF_FOOTING.u * size, HOOF_FOOTING.v * size}, {0.0, 1.0}, size};
}

// A hoof in the air carries on the line of its pastern.
HoofAxes lifted_hoof(const Frame& frame, Vec2 fetlock, Vec2 coronet) {
    return {coronet, normalized(coronet - fetlock), frame.span(HOOF_SIZE)};
}

// The leg as one stroke through its joints, down to the coronet.
void add_leg(Mask& mask, const Frame& frame, std::initializer_list<Joint> joints, Vec2 coronet) {
    std::vector<PathPoint> path;
    for (const Joint& j : joints) path.push_back({frame.at(j.x, j.y), frame.span(j.radius)});
    path.push_back({coronet, frame.span(0.0056)});
    fill_tapered_path(mask, smooth_open(path, SAMPLES_PER_SPAN));
}

void add_bony_point(LegMasks& legs, const Frame& frame, double fx, double fy, double radius) {
    fill_ellipse(legs.joints, frame.at(fx, fy), frame.span(radius), frame.span(radius * 0.8), 0.0);
}

}  // namespace

LegMasks shape_legs(const Frame& frame) {
    LegMasks legs{Mask(frame.width(), frame.height()), Mask(frame.width(), frame.height()),
                  Mask(frame.width(), frame.height()), Mask(frame.width(), frame.height()),
                  Mask(frame.width(), frame.height())};
    const auto far_hind_ground = ravelmoor::HOOVES[0];
    const auto near_fore_ground = ravelmoor::HOOVES[1];

    // Near fore, bearing the weight almost upright under the shoulder: a thick forearm
    // narrowing into the knee, a flat cannon, the fetlock sunk low behind the hoof and a
    // pastern sloping forward to it.
    const HoofAxes near_fore = planted_hoof(frame, near_fore_ground);
    add_leg(legs.near_legs, frame,
            {{0.612, 0.570, 0.030},
             {0.600, 0.640, 0.0225},
             {0.589, 0.700, 0.0150},
             {0.582, 0.735, 0.0108},
             {0.577, 0.758, 0.0122},
             {0.573, 0.781, 0.0094},
             {0.566, 0.815, 0.0086},
             {0.560, 0.838, 0.0092},
             {0.555, 0.861, 0.0118},
             {0.559, 0.876, 0.0066}},
            near_fore.coronet);
    add_hoof(legs, near_fore, false);
    // The forearm's muscle bulges in front above the knee; behind the knee, the small
    // bone that makes its back edge angular.
    fill_ellipse(legs.near_legs, frame.at(0.603, 0.650), frame.span(0.019), frame.span(0.033),
                 1.78);
    fill_ellipse(legs.near_legs, frame.at(0.571, 0.752), frame.span(0.0075), frame.span(0.0050),
                 0.9);
    add_bony_point(legs, frame, 0.583, 0.757, 0.0062);  // knee
    // The sky's sheen down the front of the forearm and the flat cannon.
    fill_tapered_path(
        legs.joints,
        limb(frame, {{0.6195, 0.615, 0.0022}, {0.6100, 0.670, 0.0030}, {0.5960, 0.725, 0.0016}}));
    fill_tapered_path(
        legs.joints,
        limb(frame, {{0.5800, 0.790, 0.0014}, {0.5740, 0.820, 0.0018}, {0.5690, 0.842, 0.0010}}));
    add_bony_point(legs, frame, 0.562, 0.858, 0.0055);  // fetlock

    // Far hind, planted under the belly: the gaskin narrowing into the hock, whose
    // point juts back, the cannon reaching forward and the fetlock sunk.
    const HoofAxes far_hind = planted_hoof(frame, far_hind_ground);
    add_leg(legs.far_legs, frame,
            {{0.428, 0.545, 0.030},
             {0.452, 0.612, 0.0200},
             {0.436, 0.655, 0.0170},
             {0.410, 0.692, 0.0115},
             {0.395, 0.716, 0.0118},
             {0.399, 0.742, 0.0090},
             {0.409, 0.790, 0.0084},
             {0.417, 0.832, 0.0090},
             {0.421, 0.858, 0.0116},
             {0.430, 0.872, 0.0066}},
            far_hind.coronet);
    fill_tapered_path(legs.far_legs, limb(frame, {{0.418, 0.660, 0.010},
                                                  {0.399, 0.694, 0.0072},
                                                  {0.388, 0.712, 0.0060}}));  // hamstring
    add_hoof(legs, far_hind, false);

    // Far fore, reaching: the knee opening, the fetlock and hoof curling back.
    const Vec2 far_fore_fetlock = frame.at(0.713, 0.770);
    const Vec2 far_fore_coronet = frame.at(0.724, 0.800);
    add_leg(legs.far_legs, frame,
            {{0.618, 0.582, 0.024},
             {0.637, 0.628, 0.0185},
             {0.654, 0.668, 0.0108},
             {0.664, 0.688, 0.0118},
             {0.675, 0.705, 0.0090},
             {0.693, 0.735, 0.0083},
             {0.706, 0.756, 0.0090},
             {0.713, 0.770, 0.0112},
             {0.719, 0.788, 0.0064}},
            far_fore_coronet);
    add_hoof(legs, lifted_hoof(frame, far_fore_fetlock, far_fore_coronet), true);

    // Near hind, trailing just after push-off: the big thigh, the stifle forward, the
    // gaskin into the hock, the cannon back and the fetlock curled so the sole shows.
    const Vec2 near_hind_fetlock = frame.at(0.262, 0.794);
    const Vec2 near_hind_coronet = frame.at(0.243, 0.813);
    add_leg(legs.near_legs, frame,
            {{0.390, 0.500, 0.046},
             {0.402, 0.585, 0.034},
             {0.409, 0.625, 0.020},
             {0.368, 0.662, 0.0180},
             {0.330, 0.690, 0.0118},
             {0.317, 0.702, 0.0120},
             {0.304, 0.722, 0.0088},
             {0.283, 0.757, 0.0082},
             {0.268, 0.781, 0.0090},
             {0.262, 0.794, 0.0112},
             {0.251, 0.806, 0.0064}},
            near_hind_coronet);
    // The gaskin fills the angle between stifle, hock and buttock.
    std::vector<Vec2> gaskin;
    for (const Vec2 p : {Vec2{0.400, 0.585}, Vec2{0.409, 0.622}, Vec2{0.368, 0.660},
                         Vec2{0.330, 0.686}, Vec2{0.340, 0.645}, Vec2{0.350, 0.585}}) {
        gaskin.push_back(frame.at(p.x, p.y));
    }
    fill_polygon(legs.near_legs, smooth_closed(gaskin, 6));
    // The hamstring: the back of the thigh down to the point of the hock.
    fill_tapered_path(legs.near_legs, limb(frame, {{0.350, 0.520, 0.026},
                                                   {0.352, 0.585, 0.024},
                                                   {0.336, 0.650, 0.014},
                                                   {0.319, 0.694, 0.0075},
                                                   {0.312, 0.699, 0.0060}}));
    add_hoof(legs, lifted_hoof(frame, near_hind_fetlock, near_hind_coronet), true);
    add_bony_point(legs, frame, 0.313, 0.697, 0.0055);  // point of hock
    add_bony_point(legs, frame, 0.264, 0.790, 0.0050);  // fetlock
    fill_tapered_path(legs.joints, limb(frame, {{0.3050, 0.708, 0.0012},
                                                {0.2880, 0.740, 0.0018},
                                                {0.2740, 0.768, 0.0010}}));  // cannon
    add_bony_point(legs, frame, 0.404, 0.615, 0.0070);                       // stifle
    return legs;
}

}  // namespace paint
