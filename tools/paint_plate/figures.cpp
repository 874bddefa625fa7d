#include "paint_plate/figures.h"

#include <cmath>
#include <cstdint>

#include "paint_plate/blur.h"
#include "paint_plate/geometry.h"
#include "paint_plate/horse.h"
#include "paint_plate/noise.h"
#include "paint_plate/palette.h"
#include "paint_plate/rider.h"
#include "paint_plate/shaping.h"
#include "paint_plate/sky.h"
#include "paint_plate/steady_math.h"

namespace paint {
namespace {

constexpr double WARM_REACH = 0.075;     // lantern light falloff radius, fraction of width
constexpr double RIM_WIDTH = 0.0032;     // moonlit edge width, fraction of width
constexpr double FORM_SOFTNESS = 0.010;  // blur giving the rounded form, fraction of width
constexpr std::uint32_t FOLD_SEED = 919;
constexpr std::uint32_t RIM_SEED = 3301;
constexpr double HALO_REACH = 0.25;  // fraction of width beyond which the lantern's halo is nil

struct Material {
    Rgb base;
    float sheen = 0.0F;           // how much the rounded top of the form shows the sheen colour
    float rim = 1.0F;             // strength of the moonlit edge
    float warm = 1.0F;            // strength of the lantern's light
    bool skin = false;            // colour comes from the lantern's falloff ramp
    bool cloth = false;           // folds fanning back from the collar
    const Mask* gloss = nullptr;  // extra sheen where the form bulges toward the sky
};

struct Lights {
    Vec2 moon;
    double moon_radius;
    Vec2 flame;
    Vec2 collar;  // where the cloak is pinned; its folds fan out from here
    double width;
};

Rgb skin_colour(double distance_in_widths) {
    const double t = distance_in_widths / WARM_REACH;
    if (t < 0.6) return mix(palette::SKIN_LIT, palette::SKIN_MID, to_float(t / 0.6));
    return mix(palette::SKIN_MID, palette::SKIN_DARK, to_float(std::min(1.0, (t - 0.6) / 0.8)));
}

// Cloth streaming from a pinned point falls into folds that fan out with the wind:
// light on the ridges, dark in the troughs.
double fold_shade(Vec2 p, const Lights& lights) {
    const Vec2 from = p - lights.collar;
    const double angle = steady_atan2(from.y, -from.x);
    const double reach = length(from) / lights.width;
    // Irregular spacing: the phase drifts with noise along and across the cloth.
    const double drift = fractal_noise(reach * 9.0, angle * 2.5, 4, FOLD_SEED) - 0.5;
    const double folds = steady_sin(angle * 16.0 + drift * 9.0 + reach * 22.0);
    const double ripple = fractal_noise(reach * 40.0, angle * 12.0, 3, FOLD_SEED + 1) - 0.5;
    return 0.8 + (0.22 * folds + 0.25 * ripple) * smoothstep(0.0, 0.05, reach);
}

void paint_part(Image& canvas, const Mask& mask, const Material& material, const Lights& lights,
                const Frame& frame) {
    const Mask edge = blurred(mask, frame.span(RIM_WIDTH) * 0.6);
    const Mask form = blurred(mask, frame.span(FORM_SOFTNESS));
    const double rim_offset = frame.span(RIM_WIDTH);
    const double step = std::max(1.0, frame.span(0.002));
    const double normal_gain = frame.span(FORM_SOFTNESS) * 1.5;
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            const float cover = mask.at(x, y);
            if (cover <= 0.0F) continue;
            const Vec2 p{x + 0.5, y + 0.5};
            // A rounded form: the blurred mask acts as height, its slope as the normal.
            const double gx =
                (form.sample(p.x + step, p.y) - form.sample(p.x - step, p.y)) / (2.0 * step);
            const double gy =
                (form.sample(p.x, p.y + step) - form.sample(p.x, p.y - step)) / (2.0 * step);
            const double nx = -gx * normal_gain;
            const double ny = -gy * normal_gain;
            const double nlen = std::sqrt(nx * nx + ny * ny + 1.0);

            const Vec2 to_flame = lights.flame - p;
            const double flame_distance = length(to_flame) / lights.width;
            Rgb c = material.skin ? skin_colour(flame_distance) * 0.85F : material.base;
            const double folds = material.cloth ? fold_shade(p, lights) : 1.0;
            c = c * to_float(folds);

            // Sheen on surfaces turned up toward the sky.
            const double up = std::max(0.0, (-ny * 0.8 + 0.35) / nlen);
            double sheen = material.sheen * up * up;
            if (material.gloss != nullptr) sheen += 0.7 * material.gloss->at(x, y);
            c = mix(c, palette::SHEEN, to_float(std::min(1.0, sheen)));

            // Cool rim on the edges that face the moon and the sky above.
            const Vec2 to_moon = normalized(lights.moon - p);
            const Vec2 light_dir = normalized(to_moon * 0.6 + Vec2{0.0, -1.0});
            const double outside =
                edge.sample(p.x + light_dir.x * rim_offset, p.y + light_dir.y * rim_offset);
            // Lost and found: the rim comes and goes along the edge, as a brush would leave it.
            const double found = smoothstep(
                0.3, 0.7,
                fractal_noise(p.x / lights.width * 40.0, p.y / lights.width * 40.0, 2, RIM_SEED));
            const double rim = material.rim * smoothstep(0.6, 0.1, outside) * (0.35 + 0.5 * found);
            const double near_moon = bell(length(lights.moon - p) / (lights.moon_radius * 3.0));
            const Rgb rim_colour = mix(palette::RIM, palette::RIM_PEAK, to_float(near_moon));
            c = mix(c, rim_colour, to_float(rim * (0.55 + 0.45 * near_moon)));

            // The lantern: warm, from above, gone within a short reach; a faint wider
            // spill still finds the horse's back and mane.
            const double fall = bell(flame_distance / WARM_REACH);
            const double spill = 0.16 * bell(flame_distance / (WARM_REACH * 3.2));
            const double dz = 0.35;  // low: the light models the form instead of washing it
            const Vec2 l = normalized(to_flame);
            const double facing =
                std::max(0.0, (nx * l.x + ny * l.y + dz) / (nlen * std::sqrt(1.0 + dz * dz)));
            const Rgb warm_light = material.cloth ? palette::CLOAK_LIT : palette::SKIN_LIT;
            const double near = (material.skin ? 0.5 : (material.cloth ? 1.1 : 0.55)) * fall;
            c = c + warm_light * to_float(material.warm * facing * folds * (near + spill));

            canvas.at(x, y) = mix(canvas.at(x, y), clamp255(c), cover);
        }
    }
}

void paint_glass(Image& canvas, const Mask& glass, const Lights& lights) {
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            const float cover = glass.at(x, y);
            if (cover <= 0.0F) continue;
            const double d = length(Vec2{x + 0.5, y + 0.5} - lights.flame) / lights.width;
            const Rgb c = mix(palette::FLAME, palette::GLASS, to_float(smoothstep(0.0, 0.012, d)));
            canvas.at(x, y) = mix(canvas.at(x, y), c, cover);
        }
    }
}

// The horse's eye and flared nostril: small, but they make the head a head.
void paint_face(Image& canvas, const Frame& frame) {
    Mask socket(frame.width(), frame.height());
    fill_ellipse(socket, frame.at(0.6955, 0.3345), frame.span(0.0058), frame.span(0.0036), 0.9);
    Mask eye(frame.width(), frame.height());
    fill_ellipse(eye, frame.at(0.696, 0.335), frame.span(0.0036), frame.span(0.0024), 0.9);
    Mask glint(frame.width(), frame.height());
    fill_ellipse(glint, frame.at(0.6968, 0.3340), frame.span(0.0008), frame.span(0.0006), 0.0);
    Mask nostril(frame.width(), frame.height());
    fill_ellipse(nostril, frame.at(0.7345, 0.4505), frame.span(0.0055), frame.span(0.0030), 1.1);
    Mask flare(frame.width(), frame.height());
    fill_ellipse(flare, frame.at(0.7325, 0.4475), frame.span(0.0075), frame.span(0.0045), 1.1);
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            Rgb& c = canvas.at(x, y);
            c = mix(c, palette::SHEEN, flare.at(x, y) * 0.8F);
            c = mix(c, palette::CORE_SHADOW, nostril.at(x, y));
            c = mix(c, palette::SHEEN, socket.at(x, y) * 0.55F);
            c = mix(c, palette::CORE_SHADOW, eye.at(x, y));
            c = mix(c, palette::RIM_PEAK, glint.at(x, y));
        }
    }
}

}  // namespace

Mask paint_figures(Image& canvas, const Frame& frame) {
    const HorseMasks horse = shape_horse(frame);
    const RiderMasks rider = shape_rider(frame);
    const Lights lights{frame.at(ravelmoor::MOON_C), frame.span(MOON_RADIUS),
                        frame.at(ravelmoor::LANTERN_P), rider.collar,
                        static_cast<double>(frame.width())};

    const Material far_side{palette::CORE_SHADOW, 0.3F, 0.35F, 0.2F};
    Material coat{palette::COAT, 0.55F, 1.0F, 1.0F};
    coat.gloss = &horse.gloss;
    const Material hair{palette::COAT, 0.35F, 0.8F, 0.8F};
    const Material cloak{palette::CLOAK_SHADOW, 0.0F, 0.6F, 1.0F, false, true};
    const Material clothes{palette::RIDER_COAT, 0.25F, 0.9F, 1.0F};
    const Material boots{palette::LEATHER * 0.7F, 0.45F, 0.8F, 0.6F};
    const Material skin{palette::SKIN_MID, 0.0F, 0.3F, 1.0F, true};
    const Material metal{palette::LEATHER, 0.0F, 0.4F, 0.3F};
    const Material leather{palette::LEATHER, 0.0F, 0.2F, 0.5F};

    paint_part(canvas, horse.far_legs, far_side, lights, frame);
    paint_part(canvas, horse.body, coat, lights, frame);
    paint_face(canvas, frame);
    paint_part(canvas, horse.hair, hair, lights, frame);
    paint_part(canvas, rider.cloak, cloak, lights, frame);
    paint_part(canvas, rider.body, clothes, lights, frame);
    paint_part(canvas, rider.boots, boots, lights, frame);
    paint_part(canvas, rider.skin, skin, lights, frame);
    paint_part(canvas, rider.hat, clothes, lights, frame);
    paint_part(canvas, rider.arm, clothes, lights, frame);
    paint_part(canvas, rider.reins, leather, lights, frame);
    paint_glass(canvas, rider.glass, lights);
    paint_part(canvas, rider.lantern, metal, lights, frame);

    Mask all = horse.far_legs;
    for (const Mask* m : {&horse.body, &horse.hair, &rider.cloak, &rider.body, &rider.boots,
                          &rider.skin, &rider.hat, &rider.arm, &rider.lantern, &rider.glass}) {
        merge_max(all, *m);
    }
    return all;
}

void paint_lantern_light(Image& canvas, const Frame& frame, LanternPass pass) {
    const bool with_halo = pass == LanternPass::InTheScene;
    const Vec2 flame = frame.at(ravelmoor::LANTERN_P);
    const double width = frame.width();
    const double flame_height = frame.span(0.0145);
    const double flame_width = frame.span(0.0056);
    // Past this reach the halo is below a thousandth of a colour step.
    const double reach = with_halo ? frame.span(HALO_REACH) : flame_height * 1.5;
    const int x0 = std::max(0, static_cast<int>(flame.x - reach));
    const int x1 = std::min(canvas.width() - 1, static_cast<int>(flame.x + reach));
    const int y0 = std::max(0, static_cast<int>(flame.y - reach));
    const int y1 = std::min(canvas.height() - 1, static_cast<int>(flame.y + reach));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const Vec2 p{x + 0.5, y + 0.5};
            const double d = length(p - flame) / width;
            const double halo = !with_halo ? 0.0 : 0.55 * bell(d / 0.018) + 0.22 * bell(d / 0.06);
            Rgb c = screen(canvas.at(x, y), palette::FLAME, to_float(halo));
            // The flame: a teardrop pointing up, bending left with the draught.
            const double v = (p.y - flame.y) / flame_height;  // -1 at the tip, +0.5 at the base
            const double lean = -0.35 * (v < 0.0 ? v * v : 0.0) * flame_height;
            const double u = (p.x - flame.x - lean) / flame_width;
            const double profile = v < 0.0 ? (1.0 + v) : std::max(0.0, 1.0 - 2.0 * v);
            const double inside = profile - std::abs(u);
            if (v > -1.0 && v < 0.5 && inside > -0.3) {
                const double core = smoothstep(-0.3, 0.4, inside);
                c = mix(c,
                        mix(palette::FLAME, palette::FLAME_CORE,
                            to_float(smoothstep(0.3, 0.8, inside))),
                        to_float(core));
            }
            canvas.at(x, y) = c;
        }
    }
}

}  // namespace paint
