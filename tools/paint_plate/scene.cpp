#include "paint_plate/scene.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "paint_plate/blur.h"
#include "paint_plate/figures.h"
#include "paint_plate/horse.h"
#include "paint_plate/land.h"
#include "paint_plate/rider.h"
#include "paint_plate/shaping.h"
#include "paint_plate/sky.h"
#include "paint_plate/steady_math.h"
#include "paint_plate/wind.h"

namespace paint {
namespace {

// Around the lantern, the faces and the hooves, as a fraction of the width.
constexpr double FOCUS_RADIUS = 0.06;
// Allows the middle brushes on the moon's face, not the finest.
constexpr double MOON_DETAIL = 0.4;

// The viewer looks at the lights, the faces and the striking hooves; fine strokes go there.
Mask detail_map(const Mask& figures, const Mask& trees, const Frame& frame) {
    Mask detail = blurred(figures, frame.span(0.01));
    const Mask branches = blurred(trees, frame.span(0.004));
    for (std::size_t i = 0; i < detail.cells().size(); ++i) {
        detail.cells()[i] =
            std::max(detail.cells()[i], std::min(1.0F, branches.cells()[i] * 3.0F) * 0.6F);
    }
    const Vec2 focal[] = {
        frame.at(ravelmoor::LANTERN_P), frame.at(RIDER_HEAD), frame.at(REIN_FIST),
        frame.at(LANTERN_HAND),         frame.at(HORSE_HEAD), frame.at(ravelmoor::HOOVES[0]),
        frame.at(ravelmoor::HOOVES[1])};
    for (int y = 0; y < detail.height(); ++y) {
        for (int x = 0; x < detail.width(); ++x) {
            double boost = 0.0;
            for (const Vec2& f : focal) {
                const double d = length(Vec2{x + 0.5, y + 0.5} - f) / frame.span(FOCUS_RADIUS);
                if (d < 3.0) boost = std::max(boost, bell(d));
            }
            // The moon's face deserves the middle brushes, so its maria survive.
            const double moon = length(Vec2{x + 0.5, y + 0.5} - frame.at(ravelmoor::MOON_C)) /
                                frame.span(MOON_RADIUS);
            boost = std::max(boost, MOON_DETAIL * (1.0 - smoothstep(0.9, 1.1, moon)));
            float& cell = detail.at(x, y);
            cell = std::min(1.0F, std::max(cell, to_float(boost)));
        }
    }
    return detail;
}

}  // namespace

Scene compose_scene(const Frame& frame) {
    Image colour(frame.width(), frame.height());
    paint_sky(colour, frame);
    const Mask trees = paint_land(colour, frame);
    paint_ground_shadow(colour, frame);
    const Mask figures = paint_figures(colour, frame);
    paint_dust(colour, frame);
    paint_foreground_mist(colour, frame);
    paint_leaves(colour, frame);
    paint_lantern_light(colour, frame, LanternPass::InTheScene);
    return {std::move(colour), detail_map(figures, trees, frame)};
}

}  // namespace paint
