#include "paint_plate/horse.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "camera/plate_anchors.h"
#include "paint_plate/blur.h"
#include "paint_plate/geometry.h"
#include "paint_plate/limb.h"
#include "paint_plate/random.h"
#include "paint_plate/steady_math.h"

namespace paint {
namespace {

constexpr int CURVE_SAMPLES = 10;  // outline points per landmark span
constexpr std::uint32_t MANE_SEED = 61;
constexpr std::uint32_t TAIL_SEED = 67;

struct Landmark {
    double x;
    double y;
};

// Body outline of the horse, clockwise from the dock: back, crest, head, throat,
// chest, belly and hindquarters. Fractions of the plate.
constexpr Landmark TORSO[] = {
    {0.352, 0.436}, {0.372, 0.418}, {0.394, 0.413}, {0.430, 0.420}, {0.468, 0.437}, {0.498, 0.443},
    {0.528, 0.437}, {0.553, 0.421}, {0.582, 0.398}, {0.612, 0.364}, {0.640, 0.331}, {0.662, 0.306},
    {0.678, 0.297}, {0.690, 0.300}, {0.699, 0.318}, {0.710, 0.352}, {0.724, 0.398}, {0.737, 0.440},
    {0.744, 0.458}, {0.739, 0.470}, {0.722, 0.465}, {0.730, 0.481}, {0.716, 0.484}, {0.696, 0.458},
    {0.680, 0.430}, {0.670, 0.400}, {0.664, 0.378}, {0.655, 0.385}, {0.648, 0.420}, {0.641, 0.470},
    {0.634, 0.520}, {0.637, 0.565}, {0.634, 0.600}, {0.615, 0.622}, {0.592, 0.630}, {0.565, 0.636},
    {0.524, 0.637}, {0.482, 0.630}, {0.455, 0.605}, {0.438, 0.590}, {0.405, 0.592}, {0.368, 0.572},
    {0.345, 0.540}, {0.338, 0.508}, {0.341, 0.470},
};

void add_hoof(Mask& mask, const Frame& frame, Vec2 fetlock, ravelmoor::PlatePoint ground) {
    // The hoof sits with its sole on the ground point, toe forward.
    const Vec2 sole = frame.at(ground);
    const double size = frame.span(0.0115);
    const Vec2 heel = sole + Vec2{-size * 0.9, -size * 0.2};
    const Vec2 toe = sole + Vec2{size * 0.9, 0.0};
    const Vec2 coronet = lerp(fetlock, sole, 0.62);
    const Vec2 front = coronet + Vec2{size * 0.75, size * 0.1};
    const Vec2 back = coronet + Vec2{-size * 0.6, 0.0};
    fill_polygon(mask, {back, front, toe, heel});
    fill_tapered_path(mask, {{fetlock, frame.span(0.0085)}, {coronet, frame.span(0.0072)}});
}

// Legs from body to hoof. The hoof points of the two striking legs come from the
// shared anchors so the camera and the painting agree on them.
void shape_legs(HorseMasks& horse, const Frame& frame) {
    const auto far_hind_ground = ravelmoor::HOOVES[0];
    const auto near_foreground = ravelmoor::HOOVES[1];

    // Far hind, planted: reaches under the belly, hock folded back.
    fill_tapered_path(horse.far_legs, limb(frame, {{0.420, 0.540, 0.032},
                                                   {0.450, 0.610, 0.021},
                                                   {0.425, 0.668, 0.016},
                                                   {0.394, 0.716, 0.0110},
                                                   {0.408, 0.790, 0.0074},
                                                   {0.424, 0.856, 0.0095}}));
    add_hoof(horse.far_legs, frame, frame.at(0.424, 0.856), far_hind_ground);

    // Far fore, reaching forward with the knee opening.
    fill_tapered_path(horse.far_legs, limb(frame, {{0.618, 0.585, 0.023},
                                                   {0.642, 0.640, 0.0165},
                                                   {0.663, 0.686, 0.0110},
                                                   {0.690, 0.728, 0.0074},
                                                   {0.713, 0.768, 0.0090},
                                                   {0.727, 0.800, 0.0078}}));
    fill_ellipse(horse.far_legs, frame.at(0.731, 0.812), frame.span(0.0105), frame.span(0.0070),
                 1.0);

    // Near fore, planted almost upright under the shoulder.
    fill_tapered_path(horse.body, limb(frame, {{0.612, 0.575, 0.029},
                                               {0.598, 0.650, 0.0195},
                                               {0.585, 0.710, 0.0135},
                                               {0.575, 0.760, 0.0120},
                                               {0.566, 0.810, 0.0078},
                                               {0.559, 0.856, 0.0098}}));
    add_hoof(horse.body, frame, frame.at(0.559, 0.856), near_foreground);

    // Near hind, trailing: big thigh, stifle forward, hock back, hoof lifted.
    fill_tapered_path(horse.body, limb(frame, {{0.390, 0.500, 0.046},
                                               {0.402, 0.585, 0.034},
                                               {0.410, 0.627, 0.020},
                                               {0.366, 0.664, 0.0190},
                                               {0.317, 0.700, 0.0120},
                                               {0.290, 0.745, 0.0076},
                                               {0.262, 0.792, 0.0094},
                                               {0.249, 0.815, 0.0078}}));
    // Gaskin: the muscle filling the angle between stifle, hock and buttock.
    std::vector<Vec2> gaskin;
    for (const Landmark& l :
         {Landmark{0.400, 0.585}, Landmark{0.410, 0.624}, Landmark{0.368, 0.662},
          Landmark{0.326, 0.690}, Landmark{0.338, 0.645}, Landmark{0.350, 0.585}}) {
        gaskin.push_back(frame.at(l.x, l.y));
    }
    fill_polygon(horse.body, smooth_closed(gaskin, 6));
    // Hamstring: the back of the thigh down to the point of the hock.
    fill_tapered_path(horse.body, limb(frame, {{0.350, 0.520, 0.026},
                                               {0.352, 0.585, 0.024},
                                               {0.336, 0.650, 0.015},
                                               {0.317, 0.700, 0.0095}}));
    fill_ellipse(horse.body, frame.at(0.241, 0.828), frame.span(0.0105), frame.span(0.0068), 2.2);
}

void shape_head(HorseMasks& horse, const Frame& frame) {
    // Ears: pointed cups, pricked forward.
    fill_tapered_path(
        horse.body,
        limb(frame, {{0.679, 0.302, 0.0075}, {0.675, 0.268, 0.0062}, {0.669, 0.236, 0.0010}}));
    fill_tapered_path(
        horse.body,
        limb(frame, {{0.668, 0.304, 0.0068}, {0.661, 0.272, 0.0055}, {0.654, 0.244, 0.0010}}));
    // Cheek: the rounded jowl behind the flat face.
    fill_ellipse(horse.body, frame.at(0.686, 0.380), frame.span(0.021), frame.span(0.017), 1.1);
}

// One lock of hair following a guide curve, offset to one side by an amount that
// widens along its length, with a small wave, thinning to a wisp.
void add_lock(Mask& mask, Random& random, const std::vector<Vec2>& guide, double spread,
              double radius, double end_at) {
    const double side = random.signed_unit();
    const double phase = random.unit() * 6.283;
    const double wave_size = spread * (0.15 + 0.2 * random.unit());
    std::vector<PathPoint> path;
    const auto last = static_cast<double>(guide.size() - 1);
    const auto count = static_cast<std::size_t>(std::max(2.0, end_at * last));
    for (std::size_t i = 0; i <= count && i < guide.size(); ++i) {
        const double t = static_cast<double>(i) / last;
        const std::size_t prev = i == 0 ? 0 : i - 1;
        const std::size_t next = std::min(i + 1, guide.size() - 1);
        const Vec2 normal = perpendicular(normalized(guide[next] - guide[prev]));
        const double offset = side * spread * t + wave_size * steady_sin(phase + t * 9.0) * t;
        const double u = static_cast<double>(i) / static_cast<double>(count);
        path.push_back({guide[i] + normal * offset, radius * (1.0 - 0.9 * u)});
    }
    fill_tapered_path(mask, path);
}

std::vector<Vec2> guide_curve(const Frame& frame, std::initializer_list<Landmark> points) {
    std::vector<Vec2> at;
    for (const Landmark& l : points) at.push_back(frame.at(l.x, l.y));
    return smooth_open(at, 8);
}

void shape_mane(HorseMasks& horse, const Frame& frame) {
    Random random(MANE_SEED);
    // Roots along the crest from the poll back to the withers; the wind lays the
    // hair back over the neck and lifts its ends.
    const std::vector<Vec2> crest = guide_curve(
        frame, {{0.674, 0.302}, {0.640, 0.330}, {0.610, 0.364}, {0.580, 0.398}, {0.560, 0.416}});
    constexpr int LOCKS = 70;
    for (int i = 0; i < LOCKS; ++i) {
        const double t = random.unit();
        const Vec2 root =
            crest[static_cast<std::size_t>(t * static_cast<double>(crest.size() - 1))];
        const double len = 0.05 + 0.045 * random.unit() + 0.02 * t;
        const double lift = -0.012 - 0.03 * random.unit();
        const Vec2 r{frame.fx(root.x), frame.fy(root.y)};
        const std::vector<Vec2> guide = guide_curve(frame, {{r.x, r.y},
                                                            {r.x - len * 0.35, r.y + lift * 0.2},
                                                            {r.x - len * 0.7, r.y + lift * 0.8},
                                                            {r.x - len, r.y + lift * 1.6}});
        add_lock(horse.hair, random, guide, frame.span(0.01), frame.span(0.0055),
                 0.75 + 0.25 * random.unit());
    }
    // The forelock blows back between the ears.
    const std::vector<Vec2> forelock =
        guide_curve(frame, {{0.684, 0.306}, {0.672, 0.292}, {0.655, 0.288}});
    for (int i = 0; i < 4; ++i)
        add_lock(horse.hair, random, forelock, frame.span(0.004), frame.span(0.003), 1.0);
}

void shape_tail(HorseMasks& horse, const Frame& frame) {
    Random random(TAIL_SEED);
    // The dock lifts and the tail flows back nearly level, fanning out at its end.
    const std::vector<Vec2> guide = guide_curve(frame, {{0.352, 0.440},
                                                        {0.330, 0.421},
                                                        {0.300, 0.414},
                                                        {0.262, 0.428},
                                                        {0.228, 0.455},
                                                        {0.200, 0.490}});
    std::vector<PathPoint> root;
    for (std::size_t i = 0; i < guide.size() / 5; ++i) {
        root.push_back({guide[i], frame.span(0.010)});
    }
    fill_tapered_path(horse.hair, root);
    constexpr int LOCKS = 90;
    for (int i = 0; i < LOCKS; ++i) {
        add_lock(horse.hair, random, guide, frame.span(0.05), frame.span(0.0085),
                 0.6 + 0.4 * random.unit());
    }
}

// The muscles that bulge toward the sky catch its light on a glossy coat: long soft
// highlights following the crest, the shoulder blade, the back and the round of the quarters.
void shape_gloss(HorseMasks& horse, const Frame& frame) {
    fill_tapered_path(horse.gloss, limb(frame, {{0.588, 0.398, 0.004},
                                                {0.618, 0.360, 0.006},
                                                {0.650, 0.326, 0.004}}));  // crest
    fill_tapered_path(horse.gloss, limb(frame, {{0.576, 0.440, 0.004},
                                                {0.592, 0.482, 0.007},
                                                {0.606, 0.522, 0.006},
                                                {0.615, 0.552, 0.004}}));  // shoulder blade
    fill_tapered_path(horse.gloss, limb(frame, {{0.462, 0.458, 0.003},
                                                {0.500, 0.462, 0.005},
                                                {0.540, 0.455, 0.003}}));  // back
    fill_tapered_path(horse.gloss, limb(frame, {{0.425, 0.440, 0.004},
                                                {0.392, 0.446, 0.007},
                                                {0.366, 0.472, 0.007},
                                                {0.354, 0.510, 0.005},
                                                {0.357, 0.545, 0.003}}));  // quarters
    fill_tapered_path(horse.gloss,
                      limb(frame, {{0.606, 0.600, 0.004}, {0.598, 0.660, 0.002}}));  // forearm
    fill_tapered_path(horse.gloss,
                      limb(frame, {{0.404, 0.600, 0.004}, {0.392, 0.640, 0.002}}));  // stifle
    fill_tapered_path(horse.gloss, limb(frame, {{0.703, 0.330, 0.002},
                                                {0.718, 0.385, 0.003},
                                                {0.732, 0.438, 0.002}}));  // face
    fill_ellipse(horse.gloss, frame.at(0.688, 0.382), frame.span(0.009), frame.span(0.007), 0.6);
    horse.gloss = blurred(horse.gloss, frame.span(0.005));
}

}  // namespace

HorseMasks shape_horse(const Frame& frame) {
    HorseMasks horse{Mask(frame.width(), frame.height()), Mask(frame.width(), frame.height()),
                     Mask(frame.width(), frame.height()), Mask(frame.width(), frame.height())};
    std::vector<Vec2> outline;
    for (const Landmark& l : TORSO) outline.push_back(frame.at(l.x, l.y));
    fill_polygon(horse.body, smooth_closed(outline, CURVE_SAMPLES));
    shape_head(horse, frame);
    shape_legs(horse, frame);
    shape_mane(horse, frame);
    shape_tail(horse, frame);
    shape_gloss(horse, frame);
    return horse;
}

}  // namespace paint
