#include "paint_plate/horse.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "camera/plate_anchors.h"
#include "paint_plate/blur.h"
#include "paint_plate/geometry.h"
#include "paint_plate/legs.h"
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
// widens along its length, with a small wave, thinning to a wisp. Its upper side, where
// the moon behind catches it, goes into the shine.
void add_lock(HorseMasks& horse, Random& random, const std::vector<Vec2>& guide, double spread,
              double radius, double end_at) {
    const double side = random.signed_unit();
    const double phase = random.unit() * 6.283;
    const double wave_size = spread * (0.15 + 0.2 * random.unit());
    const bool shines = random.unit() < 0.6;
    std::vector<PathPoint> path;
    std::vector<PathPoint> shine;
    const auto last = static_cast<double>(guide.size() - 1);
    const auto count = static_cast<std::size_t>(std::max(2.0, end_at * last));
    for (std::size_t i = 0; i <= count && i < guide.size(); ++i) {
        const double t = static_cast<double>(i) / last;
        const std::size_t prev = i == 0 ? 0 : i - 1;
        const std::size_t next = std::min(i + 1, guide.size() - 1);
        const Vec2 normal = perpendicular(normalized(guide[next] - guide[prev]));
        const double offset = side * spread * t + wave_size * steady_sin(phase + t * 9.0) * t;
        const double u = static_cast<double>(i) / static_cast<double>(count);
        const double r = radius * (1.0 - 0.9 * u);
        const Vec2 at = guide[i] + normal * offset;
        path.push_back({at, r});
        const Vec2 up = normal.y < 0.0 ? normal : normal * -1.0;
        shine.push_back({at + up * (r * 0.5), r * 0.35 * (1.0 - u)});
    }
    fill_tapered_path(horse.hair, path);
    if (shines) fill_tapered_path(horse.hair_shine, shine);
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
        add_lock(horse, random, guide, frame.span(0.01), frame.span(0.0055),
                 0.75 + 0.25 * random.unit());
    }
    // The forelock blows back between the ears.
    const std::vector<Vec2> forelock =
        guide_curve(frame, {{0.684, 0.306}, {0.672, 0.292}, {0.655, 0.288}});
    for (int i = 0; i < 4; ++i)
        add_lock(horse, random, forelock, frame.span(0.004), frame.span(0.003), 1.0);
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
        add_lock(horse, random, guide, frame.span(0.05), frame.span(0.0085),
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
    horse.gloss = blurred_locally(horse.gloss, frame.span(0.005));
}

std::vector<Vec2> outline_of(const Frame& frame, std::initializer_list<Landmark> points) {
    std::vector<Vec2> at;
    for (const Landmark& l : points) at.push_back(frame.at(l.x, l.y));
    return smooth_closed(at, CURVE_SAMPLES);
}

// The three masses a painter models a horse's body with, each rounded on its own.
void shape_masses(HorseMasks& horse, const Frame& frame) {
    fill_polygon(horse.shoulder, outline_of(frame, {{0.548, 0.440},
                                                    {0.588, 0.418},
                                                    {0.622, 0.468},
                                                    {0.636, 0.545},
                                                    {0.628, 0.592},
                                                    {0.602, 0.628},
                                                    {0.578, 0.612},
                                                    {0.566, 0.545},
                                                    {0.553, 0.485}}));
    fill_polygon(horse.barrel, outline_of(frame, {{0.458, 0.450},
                                                  {0.548, 0.452},
                                                  {0.566, 0.530},
                                                  {0.568, 0.622},
                                                  {0.520, 0.630},
                                                  {0.472, 0.612},
                                                  {0.452, 0.555}}));
    fill_polygon(horse.quarters, outline_of(frame, {{0.448, 0.432},
                                                    {0.400, 0.420},
                                                    {0.364, 0.438},
                                                    {0.345, 0.480},
                                                    {0.342, 0.525},
                                                    {0.362, 0.570},
                                                    {0.398, 0.600},
                                                    {0.430, 0.590},
                                                    {0.452, 0.540},
                                                    {0.458, 0.475}}));
    const double feather = frame.span(0.008);
    horse.shoulder = blurred_locally(horse.shoulder, feather);
    horse.barrel = blurred_locally(horse.barrel, feather);
    horse.quarters = blurred_locally(horse.quarters, feather);
}

// The moon behind the horse draws a thin cool line along its topline: the ears and
// poll, then withers, back, loins, croup and the dock. The crest between lies under
// the mane, whose locks catch the light themselves.
void shape_topline(HorseMasks& horse, const Frame& frame) {
    constexpr double INSET = 0.0028;  // below the edge, fraction of height
    const auto along = [&](std::initializer_list<Landmark> points, double radius) {
        std::vector<PathPoint> path;
        for (const Landmark& l : points) path.push_back({frame.at(l.x, l.y + INSET), radius});
        fill_tapered_path(horse.topline, smooth_open(path, CURVE_SAMPLES));
    };
    const double r = frame.span(0.0017);
    along({{0.345, 0.446},
           {0.352, 0.436},
           {0.372, 0.418},
           {0.394, 0.413},
           {0.430, 0.420},
           {0.468, 0.437},
           {0.498, 0.443},
           {0.528, 0.437},
           {0.553, 0.421},
           {0.570, 0.406}},
          r);
    along({{0.662, 0.309}, {0.668, 0.303}}, r * 0.8);
    // The backs of the ears, turned toward the moon.
    fill_tapered_path(
        horse.topline,
        limb(frame, {{0.6735, 0.296, 0.0014}, {0.6705, 0.266, 0.0012}, {0.6695, 0.244, 0.0005}}));
    fill_tapered_path(
        horse.topline,
        limb(frame, {{0.6625, 0.298, 0.0013}, {0.6570, 0.270, 0.0011}, {0.6550, 0.250, 0.0005}}));
    // Only on the horse, never spilling onto the sky.
    for (std::size_t i = 0; i < horse.topline.cells().size(); ++i) {
        horse.topline.cells()[i] *= horse.body.cells()[i];
    }
}

}  // namespace

HorseMasks shape_horse(const Frame& frame) {
    LegMasks legs = shape_legs(frame);
    const auto blank = [&frame] { return Mask(frame.width(), frame.height()); };
    // The near legs grow out of the body, and the joints' highlights start the gloss.
    HorseMasks horse{.far_legs = std::move(legs.far_legs),
                     .body = std::move(legs.near_legs),
                     .hair = blank(),
                     .gloss = std::move(legs.joints),
                     .horn = std::move(legs.horn),
                     .soles = std::move(legs.soles),
                     .shoulder = blank(),
                     .barrel = blank(),
                     .quarters = blank(),
                     .topline = blank(),
                     .hair_shine = blank()};
    std::vector<Vec2> outline;
    for (const Landmark& l : TORSO) outline.push_back(frame.at(l.x, l.y));
    fill_polygon(horse.body, smooth_closed(outline, CURVE_SAMPLES));
    shape_head(horse, frame);
    shape_mane(horse, frame);
    shape_tail(horse, frame);
    shape_gloss(horse, frame);
    shape_masses(horse, frame);
    shape_topline(horse, frame);
    return horse;
}

}  // namespace paint
