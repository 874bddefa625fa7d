#include "paint_plate/rider.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "paint_plate/geometry.h"
#include "paint_plate/noise.h"
#include "paint_plate/random.h"
#include "scene/plate_anchors.h"

namespace paint {
namespace {

constexpr std::uint32_t kCloakSeed = 331;
constexpr double kHeadHeight = 0.074;  // fraction of plate height

struct Joint {
    double x;
    double y;
    double radius;  // fraction of plate width
};

std::vector<PathPoint> limb(const Frame& frame, std::initializer_list<Joint> joints) {
    std::vector<PathPoint> path;
    for (const Joint& j : joints) path.push_back({frame.at(j.x, j.y), frame.span(j.radius)});
    return smoothOpen(path, 6);
}

Vec2 lanternHand(const Frame& frame) {
    // The hand holds the bail just above the lantern, which hangs with its flame on the anchor.
    return frame.at(ravelmoor::LANTERN_P.x + 0.005, ravelmoor::LANTERN_P.y - 0.067);
}

void shapeCloak(RiderMasks& rider, const Frame& frame) {
    Random random(kCloakSeed);
    // Upper edge from the collar back into the wind, a tattered trailing edge,
    // then the lower edge back to the rider's waist.
    std::vector<Vec2> upper{frame.at(0.494, 0.214), frame.at(0.468, 0.222), frame.at(0.430, 0.232),
                            frame.at(0.395, 0.226), frame.at(0.350, 0.212), frame.at(0.300, 0.208),
                            frame.at(0.262, 0.222)};
    std::vector<Vec2> lower{frame.at(0.300, 0.378), frame.at(0.352, 0.388), frame.at(0.405, 0.395),
                            frame.at(0.448, 0.392), frame.at(0.480, 0.372), frame.at(0.500, 0.330)};
    std::vector<Vec2> outline = smoothOpen(upper, 8);
    // Tatters: a jagged fringe between the last upper and first lower points.
    const Vec2 from = upper.back();
    const Vec2 to = lower.front();
    constexpr int kTatters = 9;
    for (int i = 1; i < kTatters; ++i) {
        const double t = static_cast<double>(i) / kTatters;
        const Vec2 on = lerp(from, to, t);
        const double bulge = std::sin(t * 3.14159) * frame.span(0.035);
        const double reach = (i % 2 == 0 ? 0.0 : frame.span(0.012 + 0.018 * random.unit()));
        outline.push_back(on + Vec2{-bulge - reach, (i % 2 == 0 ? 0.0 : frame.span(0.006))});
    }
    const std::vector<Vec2> bottom = smoothOpen(lower, 8);
    outline.insert(outline.end(), bottom.begin(), bottom.end());
    fillPolygon(rider.cloak, outline);
    // A few loose shreds flying off the trailing edge.
    for (int i = 0; i < 4; ++i) {
        const Vec2 root = lerp(from, to, 0.2 + 0.2 * i) + Vec2{-frame.span(0.025), 0.0};
        std::vector<PathPoint> shred{
            {root, frame.span(0.006)},
            {root + Vec2{-frame.span(0.02), frame.span(0.004 * i - 0.004)}, frame.span(0.004)},
            {root + Vec2{-frame.span(0.038), frame.span(0.01 * random.signedUnit())},
             frame.span(0.001)}};
        fillTaperedPath(rider.cloak, smoothOpen(shred, 4));
    }
}

void shapeBody(RiderMasks& rider, const Frame& frame) {
    // Torso upright from the seat to the shoulder.
    fillTaperedPath(rider.body, limb(frame, {{0.500, 0.425, 0.024},
                                             {0.494, 0.365, 0.020},
                                             {0.489, 0.300, 0.024},
                                             {0.487, 0.250, 0.021},
                                             {0.490, 0.215, 0.010}}));
    // Near leg: long stirrup, knee forward on the shoulder, boot below the belly.
    fillTaperedPath(
        rider.body,
        limb(frame, {{0.500, 0.440, 0.020}, {0.540, 0.560, 0.014}, {0.530, 0.670, 0.010}}));
    fillTaperedPath(rider.body, limb(frame, {{0.522, 0.672, 0.008}, {0.548, 0.676, 0.006}}));
    // Reins arm: elbow bent, hands low over the withers.
    fillTaperedPath(
        rider.body,
        limb(frame, {{0.492, 0.245, 0.011}, {0.515, 0.315, 0.009}, {0.552, 0.352, 0.0075}}));
    // Hat: a wide brim tilted by the wind, a low crown.
    const double head = kHeadHeight * frame.height();
    const Vec2 headCentre = frame.at(0.493, 0.166);
    fillEllipse(rider.body, headCentre + Vec2{-head * 0.1, -head * 0.36}, head * 0.62, head * 0.11,
                -0.12);
    fillEllipse(rider.body, headCentre + Vec2{-head * 0.12, -head * 0.55}, head * 0.33, head * 0.26,
                -0.12);
}

void shapeSkin(RiderMasks& rider, const Frame& frame) {
    const double head = kHeadHeight * frame.height();
    const Vec2 headCentre = frame.at(0.493, 0.166);
    fillEllipse(rider.skin, headCentre, head * 0.38, head * 0.5, 0.15);
    // Nose and chin toward the road ahead.
    fillPolygon(rider.skin, {headCentre + Vec2{head * 0.25, -head * 0.15},
                             headCentre + Vec2{head * 0.5, head * 0.1},
                             headCentre + Vec2{head * 0.3, head * 0.2}});
    fillEllipse(rider.skin, lanternHand(frame), frame.span(0.0085), frame.span(0.0072), 0.5);
}

void shapeArm(RiderMasks& rider, const Frame& frame) {
    const Vec2 shoulder = frame.at(0.487, 0.236);
    const Vec2 hand = lanternHand(frame);
    const Vec2 elbow =
        lerp(shoulder, hand, 0.5) + perpendicular(normalized(hand - shoulder)) * frame.span(0.008);
    fillTaperedPath(rider.arm, smoothOpen(std::vector<PathPoint>{{shoulder, frame.span(0.013)},
                                                                 {elbow, frame.span(0.0095)},
                                                                 {hand, frame.span(0.0075)}},
                                          6));
}

void shapeLantern(RiderMasks& rider, const Frame& frame) {
    const Vec2 flame = frame.at(ravelmoor::LANTERN_P);
    const Vec2 hand = lanternHand(frame);
    const double w = frame.span(0.0115);  // half-width of the lantern body
    const double top = flame.y - frame.span(0.022);
    const double bottom = flame.y + frame.span(0.020);
    // Bail from the hand down to the cap.
    fillTaperedPath(rider.lantern, {{hand, frame.span(0.002)},
                                    {{flame.x - w * 0.3, top - w * 0.7}, frame.span(0.0018)}});
    fillTaperedPath(rider.lantern, {{hand, frame.span(0.002)},
                                    {{flame.x + w * 0.5, top - w * 0.7}, frame.span(0.0018)}});
    // Cap: a little roof with a chimney.
    fillPolygon(rider.lantern, {{flame.x - w * 1.2, top},
                                {flame.x - w * 0.4, top - w * 0.8},
                                {flame.x + w * 0.4, top - w * 0.8},
                                {flame.x + w * 1.2, top}});
    // Base plate.
    fillPolygon(rider.lantern, {{flame.x - w * 1.15, bottom},
                                {flame.x + w * 1.15, bottom},
                                {flame.x + w * 0.9, bottom + w * 0.55},
                                {flame.x - w * 0.9, bottom + w * 0.55}});
    // Glass panes between four corner posts.
    fillPolygon(rider.glass, {{flame.x - w, top},
                              {flame.x + w, top},
                              {flame.x + w * 0.95, bottom},
                              {flame.x - w * 0.95, bottom}});
    for (double post : {-1.0, -0.05, 1.0}) {
        fillTaperedPath(rider.lantern, {{{flame.x + post * w, top}, frame.span(0.0016)},
                                        {{flame.x + post * w * 0.95, bottom}, frame.span(0.0016)}});
    }
}

void shapeReins(RiderMasks& rider, const Frame& frame) {
    const Vec2 hands = frame.at(0.553, 0.352);
    const Vec2 bit = frame.at(0.724, 0.466);
    // The reins sag a little between hands and bit.
    const Vec2 sag = lerp(hands, bit, 0.5) + Vec2{0.0, frame.span(0.012)};
    fillTaperedPath(rider.reins, smoothOpen(std::vector<PathPoint>{{hands, frame.span(0.0014)},
                                                                   {sag, frame.span(0.0014)},
                                                                   {bit, frame.span(0.0012)}},
                                            8));
}

}  // namespace

RiderMasks shapeRider(const Frame& frame) {
    const int w = frame.width();
    const int h = frame.height();
    RiderMasks rider{Mask(w, h), Mask(w, h), Mask(w, h), Mask(w, h),
                     Mask(w, h), Mask(w, h), Mask(w, h)};
    shapeCloak(rider, frame);
    shapeBody(rider, frame);
    shapeSkin(rider, frame);
    shapeArm(rider, frame);
    shapeLantern(rider, frame);
    shapeReins(rider, frame);
    return rider;
}

}  // namespace paint
