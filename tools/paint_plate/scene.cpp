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
constexpr double kFocusRadius = 0.06;
// Allows the middle brushes on the moon's face, not the finest.
constexpr double kMoonDetail = 0.4;

// The viewer looks at the lights, the faces and the striking hooves; fine strokes go there.
Mask detailMap(const Mask& figures, const Mask& trees, const Frame& frame) {
    Mask detail = blurred(figures, frame.span(0.01));
    const Mask branches = blurred(trees, frame.span(0.004));
    for (std::size_t i = 0; i < detail.cells().size(); ++i) {
        detail.cells()[i] =
            std::max(detail.cells()[i], std::min(1.0F, branches.cells()[i] * 3.0F) * 0.6F);
    }
    const Vec2 focal[] = {frame.at(ravelmoor::LANTERN_P), frame.at(kRiderHead),
                          frame.at(kHorseHead), frame.at(ravelmoor::HOOVES[0]),
                          frame.at(ravelmoor::HOOVES[1])};
    for (int y = 0; y < detail.height(); ++y) {
        for (int x = 0; x < detail.width(); ++x) {
            double boost = 0.0;
            for (const Vec2& f : focal) {
                const double d = length(Vec2{x + 0.5, y + 0.5} - f) / frame.span(kFocusRadius);
                if (d < 3.0) boost = std::max(boost, bell(d));
            }
            // The moon's face deserves the middle brushes, so its maria survive.
            const double moon = length(Vec2{x + 0.5, y + 0.5} - frame.at(ravelmoor::MOON_C)) /
                                frame.span(kMoonRadius);
            boost = std::max(boost, kMoonDetail * (1.0 - smoothstep(0.9, 1.1, moon)));
            float& cell = detail.at(x, y);
            cell = std::min(1.0F, std::max(cell, toFloat(boost)));
        }
    }
    return detail;
}

}  // namespace

Scene composeScene(const Frame& frame) {
    Image colour(frame.width(), frame.height());
    paintSky(colour, frame);
    const Mask trees = paintLand(colour, frame);
    paintGroundShadow(colour, frame);
    const Mask figures = paintFigures(colour, frame);
    paintDust(colour, frame);
    paintForegroundMist(colour, frame);
    paintLeaves(colour, frame);
    paintLanternLight(colour, frame, LanternPass::InTheScene);
    return {std::move(colour), detailMap(figures, trees, frame)};
}

}  // namespace paint
