#include "paint_plate/rider.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "camera/plate_anchors.h"
#include "paint_plate/geometry.h"
#include "paint_plate/limb.h"
#include "paint_plate/noise.h"
#include "paint_plate/random.h"
#include "paint_plate/steady_math.h"

namespace paint {
namespace {

constexpr std::uint32_t CLOAK_SEED = 331;
constexpr double HEAD_HEIGHT = 0.074;  // fraction of plate height

// Points given in head heights from the centre of the head, x toward the road ahead.
std::vector<Vec2> head_outline(const Frame& frame, std::initializer_list<Vec2> points) {
    const double head = HEAD_HEIGHT * frame.height();
    const Vec2 centre = frame.at(RIDER_HEAD.x, RIDER_HEAD.y);
    std::vector<Vec2> out;
    for (const Vec2& p : points) out.push_back(centre + p * head);
    return out;
}

Vec2 lantern_hand(const Frame& frame) {
    // The hand holds the bail just above the lantern, which hangs with its flame on the anchor.
    return frame.at(ravelmoor::LANTERN_P.x + 0.005, ravelmoor::LANTERN_P.y - 0.067);
}

void shape_cloak(RiderMasks& rider, const Frame& frame) {
    Random random(CLOAK_SEED);
    // Upper edge from the collar back into the wind, a tattered trailing edge,
    // then the lower edge back to the rider's waist.
    std::vector<Vec2> upper{frame.at(0.494, 0.214), frame.at(0.468, 0.222), frame.at(0.430, 0.232),
                            frame.at(0.395, 0.226), frame.at(0.350, 0.212), frame.at(0.300, 0.208),
                            frame.at(0.262, 0.222)};
    std::vector<Vec2> lower{frame.at(0.300, 0.378), frame.at(0.352, 0.388), frame.at(0.405, 0.395),
                            frame.at(0.448, 0.392), frame.at(0.480, 0.372), frame.at(0.500, 0.330)};
    std::vector<Vec2> outline = smooth_open(upper, 8);
    // Tatters: a jagged fringe between the last upper and first lower points.
    const Vec2 from = upper.back();
    const Vec2 to = lower.front();
    constexpr int TATTERS = 9;
    for (int i = 1; i < TATTERS; ++i) {
        const double t = static_cast<double>(i) / TATTERS;
        const Vec2 on = lerp(from, to, t);
        const double bulge = steady_sin(t * PI) * frame.span(0.035);
        const double reach = (i % 2 == 0 ? 0.0 : frame.span(0.012 + 0.018 * random.unit()));
        outline.push_back(on + Vec2{-bulge - reach, (i % 2 == 0 ? 0.0 : frame.span(0.006))});
    }
    const std::vector<Vec2> bottom = smooth_open(lower, 8);
    outline.insert(outline.end(), bottom.begin(), bottom.end());
    fill_polygon(rider.cloak, outline);
    // A few loose shreds flying off the trailing edge.
    for (int i = 0; i < 4; ++i) {
        const Vec2 root = lerp(from, to, 0.2 + 0.2 * i) + Vec2{-frame.span(0.025), 0.0};
        std::vector<PathPoint> shred{
            {root, frame.span(0.006)},
            {root + Vec2{-frame.span(0.02), frame.span(0.004 * i - 0.004)}, frame.span(0.004)},
            {root + Vec2{-frame.span(0.038), frame.span(0.01 * random.signed_unit())},
             frame.span(0.001)}};
        fill_tapered_path(rider.cloak, smooth_open(shred, 4));
    }
}

void shape_body(RiderMasks& rider, const Frame& frame) {
    // Torso upright from the seat to the shoulder, with the shoulder's breadth.
    fill_tapered_path(rider.body, limb(frame, {{0.500, 0.425, 0.022},
                                               {0.495, 0.370, 0.019},
                                               {0.491, 0.300, 0.023},
                                               {0.489, 0.258, 0.021},
                                               {0.491, 0.212, 0.009}}));
    fill_ellipse(rider.body, frame.at(0.486, 0.247), frame.span(0.019), frame.span(0.014), 0.3);
    // Coat skirts flapping back over the horse's loins.
    fill_polygon(
        rider.body,
        smooth_closed({frame.at(0.512, 0.392), frame.at(0.521, 0.440), frame.at(0.503, 0.458),
                       frame.at(0.470, 0.452), frame.at(0.438, 0.446), frame.at(0.412, 0.436),
                       frame.at(0.448, 0.424), frame.at(0.478, 0.404), frame.at(0.487, 0.372)},
                      6));
    // Near thigh down to the knee, pressed to the horse's shoulder.
    fill_tapered_path(rider.body, limb(frame, {{0.500, 0.440, 0.021}, {0.540, 0.558, 0.014}}));
    // Reins arm: elbow bent, hands low over the withers.
    fill_tapered_path(
        rider.body,
        limb(frame, {{0.492, 0.245, 0.012}, {0.512, 0.315, 0.0095}, {0.552, 0.350, 0.0075}}));
    // The coat's high collar, turned up against the wind.
    fill_polygon(rider.body,
                 head_outline(frame, {{-0.34, 0.30}, {0.02, 0.42}, {0.16, 0.78}, {-0.42, 0.82}}));
}

void shape_boots(RiderMasks& rider, const Frame& frame) {
    // A tall riding boot in a long stirrup, heel down.
    fill_tapered_path(
        rider.boots,
        limb(frame, {{0.540, 0.556, 0.0135}, {0.538, 0.610, 0.0120}, {0.531, 0.662, 0.0085}}));
    fill_tapered_path(rider.boots, limb(frame, {{0.524, 0.671, 0.0080}, {0.553, 0.677, 0.0055}}));
    fill_tapered_path(rider.boots, limb(frame, {{0.528, 0.684, 0.0018}, {0.548, 0.686, 0.0018}}));
}

void shape_skin(RiderMasks& rider, const Frame& frame) {
    // The face in profile, turned to the road ahead: brow, a strong nose, lips, chin, jaw.
    fill_polygon(rider.skin, smooth_closed(head_outline(frame, {{0.00, -0.50},
                                                                {0.27, -0.34},
                                                                {0.34, -0.14},
                                                                {0.33, -0.06},
                                                                {0.52, 0.10},
                                                                {0.36, 0.14},
                                                                {0.38, 0.21},
                                                                {0.33, 0.26},
                                                                {0.36, 0.31},
                                                                {0.31, 0.40},
                                                                {0.20, 0.47},
                                                                {0.02, 0.43},
                                                                {-0.13, 0.27},
                                                                {-0.33, 0.05},
                                                                {-0.35, -0.25},
                                                                {-0.20, -0.45}}),
                                           4));
    fill_ellipse(rider.skin, lantern_hand(frame), frame.span(0.0085), frame.span(0.0072), 0.5);
}

void shape_hat(RiderMasks& rider, const Frame& frame) {
    // Hair blown back from under the hat, over the ear.
    fill_polygon(rider.hat, smooth_closed(head_outline(frame, {{-0.40, -0.32},
                                                               {0.02, -0.44},
                                                               {-0.02, -0.20},
                                                               {-0.10, -0.02},
                                                               {-0.16, 0.20},
                                                               {-0.34, 0.14},
                                                               {-0.56, 0.02}}),
                                          4));
    // A broad-brimmed hat with a flat crown, and a plume streaming back off it.
    const double head = HEAD_HEIGHT * frame.height();
    const Vec2 centre = frame.at(RIDER_HEAD.x, RIDER_HEAD.y);
    fill_ellipse(rider.hat, centre + Vec2{-head * 0.02, -head * 0.34}, head * 0.86, head * 0.11,
                 -0.12);
    fill_polygon(
        rider.hat,
        smooth_closed(
            head_outline(
                frame,
                {{-0.36, -0.36}, {-0.33, -0.80}, {0.00, -0.86}, {0.24, -0.82}, {0.32, -0.40}}),
            3));
    std::vector<PathPoint> plume;
    for (const Vec2 p : std::initializer_list<Vec2>{
             {0.18, -0.80}, {-0.15, -0.98}, {-0.60, -0.98}, {-1.00, -0.84}, {-1.30, -0.70}}) {
        plume.push_back({centre + p * head, 0.0});
    }
    const double widths[] = {0.06, 0.13, 0.14, 0.09, 0.02};
    for (std::size_t i = 0; i < plume.size(); ++i) plume[i].radius = widths[i] * head;
    fill_tapered_path(rider.hat, smooth_open(plume, 8));
}

void shape_arm(RiderMasks& rider, const Frame& frame) {
    const Vec2 shoulder = frame.at(0.487, 0.238);
    const Vec2 hand = lantern_hand(frame);
    // The elbow sags below the straight line, as an arm holding a weight up does.
    const Vec2 elbow =
        lerp(shoulder, hand, 0.48) - perpendicular(normalized(hand - shoulder)) * frame.span(0.009);
    const Vec2 wrist = lerp(elbow, hand, 0.85);
    fill_tapered_path(rider.arm, smooth_open(std::vector<PathPoint>{{shoulder, frame.span(0.015)},
                                                                    {elbow, frame.span(0.0105)},
                                                                    {wrist, frame.span(0.0085)},
                                                                    {hand, frame.span(0.0065)}},
                                             6));
}

void shape_lantern(RiderMasks& rider, const Frame& frame) {
    const Vec2 flame = frame.at(ravelmoor::LANTERN_P);
    const Vec2 hand = lantern_hand(frame);
    const double w = frame.span(0.0115);  // half-width of the lantern body
    const double top = flame.y - frame.span(0.022);
    const double bottom = flame.y + frame.span(0.020);
    // Bail from the hand down to the cap.
    fill_tapered_path(rider.lantern, {{hand, frame.span(0.002)},
                                      {{flame.x - w * 0.3, top - w * 0.7}, frame.span(0.0018)}});
    fill_tapered_path(rider.lantern, {{hand, frame.span(0.002)},
                                      {{flame.x + w * 0.5, top - w * 0.7}, frame.span(0.0018)}});
    // Cap: a little roof with a chimney.
    fill_polygon(rider.lantern, {{flame.x - w * 1.2, top},
                                 {flame.x - w * 0.4, top - w * 0.8},
                                 {flame.x + w * 0.4, top - w * 0.8},
                                 {flame.x + w * 1.2, top}});
    // Base plate.
    fill_polygon(rider.lantern, {{flame.x - w * 1.15, bottom},
                                 {flame.x + w * 1.15, bottom},
                                 {flame.x + w * 0.9, bottom + w * 0.55},
                                 {flame.x - w * 0.9, bottom + w * 0.55}});
    // Glass panes between four corner posts.
    fill_polygon(rider.glass, {{flame.x - w, top},
                               {flame.x + w, top},
                               {flame.x + w * 0.95, bottom},
                               {flame.x - w * 0.95, bottom}});
    for (double post : {-1.0, 1.0}) {
        fill_tapered_path(rider.lantern,
                          {{{flame.x + post * w, top}, frame.span(0.0016)},
                           {{flame.x + post * w * 0.95, bottom}, frame.span(0.0016)}});
    }
}

void shape_reins(RiderMasks& rider, const Frame& frame) {
    const Vec2 hands = frame.at(0.553, 0.352);
    const Vec2 bit = frame.at(0.724, 0.466);
    // The reins sag a little between hands and bit.
    const Vec2 sag = lerp(hands, bit, 0.5) + Vec2{0.0, frame.span(0.012)};
    fill_tapered_path(rider.reins, smooth_open(std::vector<PathPoint>{{hands, frame.span(0.0014)},
                                                                      {sag, frame.span(0.0014)},
                                                                      {bit, frame.span(0.0012)}},
                                               8));
}

}  // namespace

RiderMasks shape_rider(const Frame& frame) {
    const int w = frame.width();
    const int h = frame.height();
    const Mask empty(w, h);
    RiderMasks rider{
        frame.at(0.494, 0.214), empty, empty, empty, empty, empty, empty, empty, empty, empty};
    shape_cloak(rider, frame);
    shape_body(rider, frame);
    shape_boots(rider, frame);
    shape_skin(rider, frame);
    shape_hat(rider, frame);
    shape_arm(rider, frame);
    shape_lantern(rider, frame);
    shape_reins(rider, frame);
    return rider;
}

}  // namespace paint
