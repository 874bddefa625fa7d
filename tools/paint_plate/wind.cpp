#include "paint_plate/wind.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "camera/plate_anchors.h"
#include "paint_plate/blur.h"
#include "paint_plate/geometry.h"
#include "paint_plate/noise.h"
#include "paint_plate/palette.h"
#include "paint_plate/random.h"
#include "paint_plate/shaping.h"
#include "paint_plate/steady_math.h"

namespace paint {
namespace {

constexpr std::uint32_t DUST_SEED = 73;
constexpr std::uint32_t LEAF_SEED = 1793;
constexpr Rgb DUST{132, 128, 118};
constexpr Rgb LEAF{38, 28, 22};
constexpr Rgb SHADOW{26, 26, 26};
constexpr Rgb CONTACT{12, 12, 13};
constexpr double SHADOW_STRENGTH = 0.72;
constexpr double CONTACT_STRENGTH = 0.85;

void darken_under(Image& canvas, const Mask& mask, Rgb colour, float strength) {
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            const float m = mask.at(x, y);
            if (m > 0.0F) canvas.at(x, y) = mix(canvas.at(x, y), colour, m * strength);
        }
    }
}

}  // namespace

void paint_ground_shadow(Image& canvas, const Frame& frame) {
    // The moon stands behind the horse, so its shadow falls toward the viewer: a soft
    // pool under the body, a shadow thrown forward from each planted leg, and a hard
    // dark contact where each hoof meets the road.
    Mask shadow(frame.width(), frame.height());
    fill_ellipse(shadow, frame.at(0.485, 0.938), frame.span(0.135), frame.span(0.020), -0.02);
    fill_ellipse(shadow, frame.at(0.600, 0.935), frame.span(0.05), frame.span(0.012), 0.0);
    for (const ravelmoor::PlatePoint hoof : ravelmoor::HOOVES) {
        fill_tapered_path(shadow, {{frame.at(hoof.x, hoof.y + 0.004), frame.span(0.010)},
                                   {frame.at(hoof.x - 0.012, hoof.y + 0.035), frame.span(0.016)}});
    }
    shadow = blurred_locally(shadow, frame.span(0.008));
    darken_under(canvas, shadow, SHADOW, to_float(SHADOW_STRENGTH));

    Mask contact(frame.width(), frame.height());
    for (const ravelmoor::PlatePoint hoof : ravelmoor::HOOVES) {
        fill_ellipse(contact, frame.at(hoof.x + 0.001, hoof.y + 0.0065), frame.span(0.017),
                     frame.span(0.0045), 0.0);
    }
    contact = blurred_locally(contact, frame.span(0.0018));
    darken_under(canvas, contact, CONTACT, to_float(CONTACT_STRENGTH));
}

void paint_dust(Image& canvas, const Frame& frame) {
    // Puffs kicked back from each planted hoof, thinning as they trail left.
    Random random(DUST_SEED);
    Mask dust(frame.width(), frame.height());
    for (const ravelmoor::PlatePoint hoof : ravelmoor::HOOVES) {
        for (int i = 0; i < 9; ++i) {
            const double t = i / 8.0;
            // One draw per statement: the order of draws inside one expression is up to the
            // compiler.
            const double scatter = random.signed_unit();
            const double rise = random.unit();
            const double tilt = random.signed_unit();
            const Vec2 at = frame.at(hoof.x - 0.034 - 0.09 * t + 0.01 * scatter,
                                     hoof.y - 0.012 - 0.03 * t * rise);
            fill_ellipse(dust, at, frame.span(0.014 + 0.02 * t), frame.span(0.006 + 0.008 * t),
                         0.1 * tilt);
        }
    }
    dust = blurred(dust, frame.span(0.007));
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            const float m = dust.at(x, y);
            if (m <= 0.0F) continue;
            const double grain =
                fractal_noise(x / frame.span(0.02), y / frame.span(0.01), 3, DUST_SEED);
            // The dust trails behind the hooves and leaves the hooves themselves clear.
            double clear = 1.0;
            for (const ravelmoor::PlatePoint hoof : ravelmoor::HOOVES) {
                const double dx = (frame.fx(x + 0.5) - hoof.x) / 0.02;
                const double dy = (frame.fy(y + 0.5) - hoof.y + 0.02) / 0.05;
                clear *= 1.0 - steady_exp(-(dx * dx + dy * dy));
            }
            canvas.at(x, y) =
                mix(canvas.at(x, y), DUST, m * to_float((0.35 + 0.4 * grain) * clear));
        }
    }
}

void paint_leaves(Image& canvas, const Frame& frame) {
    Random random(LEAF_SEED);
    Mask leaves(frame.width(), frame.height());
    constexpr int LEAVES = 16;
    for (int i = 0; i < LEAVES; ++i) {
        // Scattered across the lower picture and over the moor, clear of the figures' heads.
        const double fx = 0.03 + 0.94 * random.unit();
        const double fy = 0.5 + 0.45 * random.unit();
        const Vec2 at = frame.at(fx, fy);
        const double size = frame.span(0.004 + 0.004 * random.unit());
        const double angle = random.unit() * PI;
        const Vec2 along{steady_cos(angle), steady_sin(angle)};
        fill_polygon(leaves, {at - along * size * 1.4, at + perpendicular(along) * size * 0.55,
                              at + along * size * 1.4, at - perpendicular(along) * size * 0.45});
    }
    darken_under(canvas, leaves, LEAF, 0.9F);
}

}  // namespace paint
