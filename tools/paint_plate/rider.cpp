#include "paint_plate/rider.h"

#include <cmath>
#include <initializer_list>
#include <vector>

#include "camera/plate_anchors.h"
#include "paint_plate/cloak.h"
#include "paint_plate/geometry.h"
#include "paint_plate/limb.h"
#include "paint_plate/steady_math.h"

namespace paint {
namespace {

constexpr double HEAD_HEIGHT = 0.074;  // crown to chin, fraction of plate height
constexpr int SMOOTH = 6;              // outline points per landmark span

// Plate fractions to pixels.
std::vector<Vec2> points(const Frame& frame, std::initializer_list<Vec2> fractions) {
    std::vector<Vec2> out;
    for (const Vec2& f : fractions) out.push_back(frame.at(f.x, f.y));
    return out;
}

// Points given in head heights from the centre of the head, x toward the road ahead.
Vec2 on_head(const Frame& frame, Vec2 p) {
    return frame.at(RIDER_HEAD) + p * (HEAD_HEIGHT * frame.height());
}

std::vector<Vec2> head_points(const Frame& frame, std::initializer_list<Vec2> offsets) {
    std::vector<Vec2> out;
    for (const Vec2& p : offsets) out.push_back(on_head(frame, p));
    return out;
}

double head_size(const Frame& frame) { return HEAD_HEIGHT * frame.height(); }

void fill_outline(Mask& mask, const Frame& frame, std::initializer_list<Vec2> fractions) {
    fill_polygon(mask, smooth_closed(points(frame, fractions), SMOOTH));
}

// A thin strap or line through plate fractions, of one half-width (fraction of width).
void fill_line(Mask& mask, const Frame& frame, std::initializer_list<Vec2> fractions,
               double radius) {
    std::vector<PathPoint> path;
    for (const Vec2& p : points(frame, fractions)) path.push_back({p, frame.span(radius)});
    fill_tapered_path(mask, smooth_open(path, SMOOTH));
}

void fill_ring(Mask& mask, Vec2 centre, double radius, double thickness) {
    constexpr int SEGMENTS = 24;
    std::vector<PathPoint> ring;
    for (int i = 0; i <= SEGMENTS; ++i) {
        const double a = 2.0 * PI * i / SEGMENTS;
        ring.push_back({centre + Vec2{steady_cos(a), steady_sin(a)} * radius, thickness});
    }
    fill_tapered_path(mask, ring);
}

void shape_saddle(RiderMasks& rider, const Frame& frame) {
    fill_outline(rider.saddle_cloth, frame,
                 {{0.458, 0.433},
                  {0.500, 0.446},
                  {0.545, 0.428},
                  {0.560, 0.436},
                  {0.560, 0.480},
                  {0.553, 0.522},
                  {0.470, 0.528},
                  {0.456, 0.480}});
    // The flap under the thigh.
    fill_outline(rider.saddle, frame,
                 {{0.476, 0.446}, {0.541, 0.434}, {0.549, 0.470}, {0.546, 0.510}, {0.484, 0.514}});
    // Seat: cantle rising behind the rider, the dip of the seat, the pommel over the withers.
    fill_polygon(rider.saddle, smooth_closed(points(frame, {{0.455, 0.405},
                                                            {0.466, 0.404},
                                                            {0.474, 0.426},
                                                            {0.498, 0.437},
                                                            {0.524, 0.431},
                                                            {0.540, 0.420},
                                                            {0.548, 0.412},
                                                            {0.556, 0.414},
                                                            {0.558, 0.428},
                                                            {0.548, 0.443},
                                                            {0.500, 0.452},
                                                            {0.466, 0.449},
                                                            {0.455, 0.430}}),
                                             4));
    // Girth round the barrel just behind the elbow, and the stirrup leather.
    fill_line(rider.straps, frame, {{0.538, 0.505}, {0.551, 0.570}, {0.564, 0.632}}, 0.0042);
    fill_line(rider.straps, frame, {{0.514, 0.470}, {0.522, 0.560}, {0.528, 0.660}}, 0.0022);
    fill_ellipse(rider.metal, frame.at(0.5575, 0.600), frame.span(0.0040), frame.span(0.0030), 1.1);
}

void shape_far_arm(RiderMasks& rider, const Frame& frame) {
    // Elbow bent at the side, forearm forward to the fist over the withers.
    fill_tapered_path(rider.far_arm, limb(frame, {{0.500, 0.250, 0.0115},
                                                  {0.514, 0.300, 0.0100},
                                                  {0.522, 0.332, 0.0092},
                                                  {0.542, 0.362, 0.0075},
                                                  {0.557, 0.381, 0.0062}}));
    // The fist: knuckles forward, thumb on top pressing the reins.
    const Vec2 fist = frame.at(REIN_FIST);
    fill_ellipse(rider.gloves, fist, frame.span(0.0100), frame.span(0.0074), 0.5);
    fill_tapered_path(rider.gloves,
                      {{fist + Vec2{-frame.span(0.003), -frame.span(0.005)}, frame.span(0.0030)},
                       {fist + Vec2{frame.span(0.006), -frame.span(0.004)}, frame.span(0.0022)}});
    // The clefts between the fingers, across the front of the fist.
    for (int i = 0; i < 3; ++i) {
        const Vec2 at =
            fist + Vec2{frame.span(0.0055 - 0.0012 * i), frame.span(-0.0010 + 0.0028 * i)};
        fill_tapered_path(
            rider.creases,
            {{at + Vec2{-frame.span(0.0030), -frame.span(0.0008)}, frame.span(0.0006)},
             {at + Vec2{frame.span(0.0010), frame.span(0.0004)}, frame.span(0.0005)}});
    }
}

void shape_coat(RiderMasks& rider, const Frame& frame) {
    // Skirts flaring back over the croup, lifted by the wind.
    fill_outline(rider.coat, frame,
                 {{0.511, 0.385},
                  {0.524, 0.436},
                  {0.510, 0.458},
                  {0.484, 0.446},
                  {0.452, 0.430},
                  {0.418, 0.428},
                  {0.396, 0.420},
                  {0.424, 0.408},
                  {0.454, 0.396},
                  {0.474, 0.382}});
    // Torso: back straight, chest full, upright from seat to shoulder.
    fill_outline(rider.coat, frame,
                 {{0.482, 0.214},
                  {0.469, 0.238},
                  {0.465, 0.272},
                  {0.469, 0.322},
                  {0.474, 0.372},
                  {0.479, 0.412},
                  {0.497, 0.432},
                  {0.513, 0.418},
                  {0.515, 0.378},
                  {0.512, 0.330},
                  {0.515, 0.284},
                  {0.510, 0.248},
                  {0.502, 0.220}});
    fill_ellipse(rider.coat, frame.at(0.483, 0.246), frame.span(0.018), frame.span(0.013), 0.3);
    fill_line(rider.belt, frame, {{0.471, 0.372}, {0.493, 0.376}, {0.515, 0.373}}, 0.0042);
    fill_ellipse(rider.metal, frame.at(0.511, 0.374), frame.span(0.0030), frame.span(0.0036), 0.0);
    // Buttons down the front.
    for (int i = 0; i < 5; ++i) {
        const double y = 0.262 + 0.024 * i;
        fill_ellipse(rider.metal, frame.at(0.5095 + (i == 2 ? 0.001 : 0.0), y), frame.span(0.0013),
                     frame.span(0.0013), 0.0);
    }
    // Folds pulled up toward the raised arm, and the skirt's folds trailing back.
    fill_line(rider.creases, frame, {{0.477, 0.258}, {0.490, 0.300}, {0.503, 0.338}}, 0.0011);
    fill_line(rider.creases, frame, {{0.474, 0.272}, {0.482, 0.318}, {0.494, 0.356}}, 0.0010);
    fill_line(rider.creases, frame, {{0.481, 0.253}, {0.498, 0.282}, {0.508, 0.300}}, 0.0010);
    fill_line(rider.creases, frame, {{0.476, 0.350}, {0.488, 0.362}, {0.500, 0.362}}, 0.0009);
    fill_line(rider.creases, frame, {{0.506, 0.240}, {0.507, 0.300}, {0.506, 0.365}}, 0.0009);
    fill_line(rider.creases, frame, {{0.472, 0.392}, {0.446, 0.412}, {0.414, 0.421}}, 0.0010);
    fill_line(rider.creases, frame, {{0.486, 0.400}, {0.466, 0.423}, {0.440, 0.427}}, 0.0010);
}

void shape_leg(RiderMasks& rider, const Frame& frame) {
    // Thigh along the horse's side from the seat to the knee, which bends.
    fill_tapered_path(
        rider.leg,
        limb(frame, {{0.497, 0.426, 0.0200}, {0.520, 0.495, 0.0170}, {0.540, 0.552, 0.0135}}));
    fill_ellipse(rider.leg, frame.at(0.544, 0.556), frame.span(0.0125), frame.span(0.0110), 0.6);
    fill_line(rider.creases, frame, {{0.518, 0.470}, {0.532, 0.515}, {0.541, 0.540}}, 0.0010);
    // Riding boot: a wide bucket top below the knee, the shaft angling back to the
    // ankle, the foot on its ball in the stirrup, heel down.
    fill_outline(rider.boot, frame,
                 {{0.531, 0.566}, {0.553, 0.560}, {0.559, 0.579}, {0.547, 0.590}, {0.532, 0.590}});
    fill_tapered_path(
        rider.boot,
        limb(frame, {{0.543, 0.580, 0.0125}, {0.538, 0.618, 0.0108}, {0.530, 0.655, 0.0082}}));
    fill_outline(rider.boot, frame,
                 {{0.521, 0.654},
                  {0.535, 0.652},
                  {0.546, 0.664},
                  {0.557, 0.672},
                  {0.554, 0.681},
                  {0.530, 0.684},
                  {0.518, 0.684}});
    fill_outline(rider.boot, frame,
                 {{0.515, 0.672}, {0.525, 0.674}, {0.524, 0.691}, {0.516, 0.691}});
    fill_line(rider.creases, frame, {{0.533, 0.592}, {0.546, 0.592}}, 0.0010);
    // The stirrup iron round the ball of the foot.
    fill_line(rider.metal, frame, {{0.531, 0.664}, {0.529, 0.686}, {0.547, 0.688}, {0.545, 0.664}},
              0.0016);
    fill_line(rider.metal, frame, {{0.529, 0.663}, {0.547, 0.663}}, 0.0014);
}

void shape_head(RiderMasks& rider, const Frame& frame) {
    const double head = head_size(frame);
    // Hair blown back from under the hat, over the nape.
    fill_polygon(rider.hair, smooth_closed(head_points(frame, {{-0.30, -0.42},
                                                               {0.04, -0.44},
                                                               {0.00, -0.26},
                                                               {-0.12, -0.10},
                                                               {-0.15, 0.14},
                                                               {-0.22, 0.30},
                                                               {-0.42, 0.34},
                                                               {-0.66, 0.24},
                                                               {-0.90, 0.10},
                                                               {-0.66, 0.00},
                                                               {-0.50, -0.22}}),
                                           SMOOTH));
    // The face in profile: brow, a strong nose, lips, chin, the line of the jaw.
    fill_polygon(rider.face,
                 smooth_closed(head_points(frame, {{-0.06, -0.46}, {0.20, -0.40},  {0.27, -0.26},
                                                   {0.31, -0.12},  {0.285, -0.05}, {0.36, 0.04},
                                                   {0.45, 0.13},   {0.40, 0.16},   {0.33, 0.17},
                                                   {0.35, 0.23},   {0.31, 0.265},  {0.34, 0.30},
                                                   {0.32, 0.37},   {0.30, 0.43},   {0.22, 0.48},
                                                   {0.10, 0.47},   {-0.05, 0.40},  {-0.14, 0.28},
                                                   {-0.17, 0.08},  {-0.22, -0.12}, {-0.26, -0.36}}),
                               3));
    // The neck down into the collar, and the ear behind the jaw's middle.
    fill_tapered_path(rider.face, {{on_head(frame, {0.02, 0.36}), head * 0.19},
                                   {on_head(frame, {-0.02, 0.74}), head * 0.20}});
    fill_ellipse(rider.face, on_head(frame, {-0.08, 0.05}), head * 0.085, head * 0.135, 0.2);
    // Dark accents: the ear's hollow, the eye under its brow, nostril, mouth, a
    // moustache and a short beard at the chin.
    const auto accent = [&](std::initializer_list<Vec2> offsets, double radius) {
        std::vector<PathPoint> path;
        for (const Vec2& p : head_points(frame, offsets)) path.push_back({p, head * radius});
        fill_tapered_path(rider.features, smooth_open(path, 4));
    };
    accent({{-0.06, -0.02}, {-0.035, 0.05}, {-0.07, 0.12}}, 0.022);
    fill_ellipse(rider.features, on_head(frame, {0.205, -0.045}), head * 0.055, head * 0.026, 0.15);
    accent({{0.12, -0.135}, {0.21, -0.15}, {0.29, -0.125}}, 0.028);
    fill_ellipse(rider.features, on_head(frame, {0.335, 0.125}), head * 0.04, head * 0.022, 0.4);
    accent({{0.36, 0.19}, {0.29, 0.205}, {0.20, 0.23}}, 0.03);
    accent({{0.23, 0.265}, {0.31, 0.262}}, 0.014);
    accent({{0.31, 0.33}, {0.29, 0.40}, {0.25, 0.45}}, 0.045);
    // The brim's shadow over the brow, and the socket under it.
    fill_ellipse(rider.shade, on_head(frame, {0.10, -0.30}), head * 0.40, head * 0.14, 0.1);
    fill_ellipse(rider.shade, on_head(frame, {0.20, -0.06}), head * 0.10, head * 0.07, 0.0);

    // A falling linen collar round the neck, open at the throat.
    fill_polygon(rider.collar, smooth_closed(head_points(frame, {{-0.42, 0.50},
                                                                 {-0.02, 0.55},
                                                                 {0.24, 0.50},
                                                                 {0.36, 0.66},
                                                                 {0.22, 0.82},
                                                                 {-0.18, 0.84},
                                                                 {-0.48, 0.74}}),
                                             SMOOTH));

    // The hat: a felt crown with a dent, its band, and a broad brim tilted up at the front.
    fill_polygon(rider.hat, smooth_closed(head_points(frame, {{-0.37, -0.38},
                                                              {-0.37, -0.70},
                                                              {-0.26, -0.92},
                                                              {-0.02, -0.97},
                                                              {0.08, -0.90},
                                                              {0.20, -0.93},
                                                              {0.30, -0.68},
                                                              {0.32, -0.38}}),
                                          SMOOTH));
    fill_polygon(
        rider.band,
        head_points(frame, {{-0.375, -0.41}, {0.325, -0.40}, {0.315, -0.55}, {-0.37, -0.57}}));
    fill_ellipse(rider.brim, on_head(frame, {-0.02, -0.38}), head * 0.98, head * 0.145, -0.10);
    // The plume: one feather sweeping back from the band and curling down at its tip.
    std::vector<PathPoint> plume;
    const Vec2 spine[] = {
        {-0.22, -0.58}, {-0.55, -0.80}, {-0.95, -0.88}, {-1.32, -0.80}, {-1.58, -0.60}};
    const double widths[] = {0.07, 0.17, 0.18, 0.12, 0.02};
    for (std::size_t i = 0; i < std::size(spine); ++i)
        plume.push_back({on_head(frame, spine[i]), widths[i] * head});
    fill_tapered_path(rider.plume, smooth_open(plume, 8));
}

void shape_lantern_arm(RiderMasks& rider, const Frame& frame) {
    const Vec2 shoulder = frame.at(0.486, 0.240);
    const Vec2 hand = frame.at(LANTERN_HAND);
    // The elbow sags below the straight line, as an arm holding a weight up does.
    const Vec2 elbow =
        lerp(shoulder, hand, 0.48) - perpendicular(normalized(hand - shoulder)) * frame.span(0.009);
    const Vec2 wrist = lerp(elbow, hand, 0.84);
    fill_tapered_path(rider.arm, smooth_open(std::vector<PathPoint>{{shoulder, frame.span(0.0155)},
                                                                    {elbow, frame.span(0.0105)},
                                                                    {wrist, frame.span(0.0082)}},
                                             6));
    // A turned-back cuff, flaring toward the hand.
    fill_tapered_path(rider.cuffs, {{lerp(elbow, hand, 0.66), frame.span(0.0092)},
                                    {lerp(elbow, hand, 0.82), frame.span(0.0112)}});
    // Folds at the inside of the elbow and along the sleeve.
    const Vec2 along = normalized(hand - shoulder);
    const Vec2 across = perpendicular(along);
    for (double t : {0.40, 0.50, 0.60}) {
        const Vec2 at = lerp(shoulder, hand, t) + across * frame.span(0.002);
        fill_tapered_path(rider.creases, {{at - across * frame.span(0.007), frame.span(0.0010)},
                                          {at + along * frame.span(0.006), frame.span(0.0008)}});
    }
    // The gloved fist closed round the ring, knuckles up and back.
    fill_ellipse(rider.gloves, hand + Vec2{frame.span(0.001), -frame.span(0.001)},
                 frame.span(0.0090), frame.span(0.0070), -0.7);
    fill_tapered_path(rider.gloves,
                      {{hand + Vec2{frame.span(0.004), frame.span(0.003)}, frame.span(0.0030)},
                       {hand + Vec2{frame.span(0.001), frame.span(0.0062)}, frame.span(0.0024)}});
    // Fingers curled round the ring: the clefts between them across the fist.
    for (int i = 0; i < 3; ++i) {
        const Vec2 at =
            hand + Vec2{frame.span(0.0010 + 0.0026 * i), frame.span(0.0002 + 0.0016 * i)};
        fill_tapered_path(
            rider.creases,
            {{at + Vec2{-frame.span(0.0022), frame.span(0.0024)}, frame.span(0.0006)},
             {at + Vec2{frame.span(0.0010), -frame.span(0.0012)}, frame.span(0.0005)}});
    }
}

void shape_lantern(RiderMasks& rider, const Frame& frame) {
    const Vec2 flame = frame.at(ravelmoor::LANTERN_P);
    const Vec2 hand = frame.at(LANTERN_HAND);
    const double w = frame.span(0.0115);  // half-width of the lantern body
    const double top = flame.y - frame.span(0.022);
    const double bottom = flame.y + frame.span(0.020);
    // The ring the fist holds, and the bail from it down to the cap.
    const Vec2 ring = hand + Vec2{frame.span(0.0005), frame.span(0.0062)};
    fill_ring(rider.metal, ring, frame.span(0.0042), frame.span(0.0012));
    const Vec2 ring_foot = ring + Vec2{0.0, frame.span(0.0042)};
    fill_tapered_path(rider.lantern, {{ring_foot, frame.span(0.0018)},
                                      {{flame.x - w * 0.3, top - w * 0.7}, frame.span(0.0016)}});
    fill_tapered_path(rider.lantern, {{ring_foot, frame.span(0.0018)},
                                      {{flame.x + w * 0.5, top - w * 0.7}, frame.span(0.0016)}});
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

void shape_tack(RiderMasks& rider, const Frame& frame) {
    // Reins from the fist to the bit, sagging a little.
    const Vec2 fist = frame.at(REIN_FIST) + Vec2{frame.span(0.006), frame.span(0.002)};
    const Vec2 bit = frame.at(0.721, 0.461);
    const Vec2 sag = lerp(fist, bit, 0.5) + Vec2{0.0, frame.span(0.012)};
    fill_tapered_path(rider.reins, smooth_open(std::vector<PathPoint>{{fist, frame.span(0.0017)},
                                                                      {sag, frame.span(0.0016)},
                                                                      {bit, frame.span(0.0014)}},
                                               8));
    // Bridle: crownpiece behind the ears and cheekpiece down to the bit ring, browband,
    // noseband round the nose, throatlatch under the jaw.
    fill_line(rider.bridle, frame,
              {{0.674, 0.298}, {0.684, 0.336}, {0.700, 0.392}, {0.715, 0.442}, {0.721, 0.461}},
              0.0019);
    fill_line(rider.bridle, frame, {{0.673, 0.312}, {0.687, 0.318}, {0.701, 0.318}}, 0.0017);
    fill_line(rider.bridle, frame, {{0.727, 0.404}, {0.713, 0.417}, {0.698, 0.428}}, 0.0021);
    fill_line(rider.bridle, frame, {{0.677, 0.306}, {0.668, 0.338}, {0.669, 0.368}}, 0.0014);
    fill_ring(rider.metal, frame.at(0.721, 0.461), frame.span(0.0038), frame.span(0.0012));
}

}  // namespace

RiderMasks shape_rider(const Frame& frame) {
    const auto blank = [&frame] { return Mask(frame.width(), frame.height()); };
    RiderMasks rider{frame.at(0.499, 0.223),
                     blank(),
                     blank(),
                     blank(),
                     blank(),
                     blank(),
                     blank(),
                     blank(),
                     blank(),
                     blank(),
                     blank(),
                     blank(),
                     blank(),
                     blank(),
                     blank(),
                     blank(),
                     blank(),
                     blank(),
                     blank(),
                     blank(),
                     blank(),
                     blank(),
                     blank(),
                     blank(),
                     blank(),
                     blank(),
                     blank(),
                     blank(),
                     blank(),
                     blank(),
                     {},
                     {}};
    shape_cloak(rider, frame);
    shape_saddle(rider, frame);
    shape_far_arm(rider, frame);
    shape_coat(rider, frame);
    shape_leg(rider, frame);
    shape_head(rider, frame);
    shape_lantern_arm(rider, frame);
    shape_lantern(rider, frame);
    shape_tack(rider, frame);
    return rider;
}

}  // namespace paint
