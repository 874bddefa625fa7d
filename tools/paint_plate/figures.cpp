#include "paint_plate/figures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>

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
constexpr double RIDER_REACH = 0.10;     // the same on the rider, a hand-span nearer the lantern
constexpr double FACE_REACH = 0.13;      // skin gives back more of the light
constexpr double HORSE_REACH = 0.26;     // the faint warmth on the horse's near side
constexpr double RIM_WIDTH = 0.0032;     // moonlit edge width, fraction of width
constexpr double FORM_SOFTNESS = 0.010;  // blur giving the rounded form, fraction of width
constexpr std::uint32_t FOLD_SEED = 919;
constexpr double FOLDS = 4.5;  // across the cloak's fan
constexpr std::uint32_t RIM_SEED = 3301;
constexpr double HALO_REACH = 0.25;  // fraction of width beyond which the lantern's halo is nil

struct Material {
    Rgb base;
    float sheen = 0.0F;           // how much the rounded top of the form shows the sheen colour
    float rim = 1.0F;             // strength of the moonlit edge
    float warm = 1.0F;            // strength of the lantern's light
    bool skin = false;            // colour comes from the lantern's falloff ramp
    bool cloth = false;           // folds fanning back from the clasp
    const Mask* gloss = nullptr;  // extra sheen where the form bulges toward the sky
    // The lantern as it falls on this part: how close it gets, how far it reaches,
    // how far in front of the figure it hangs (which decides how flat planes take it),
    // and the colour the surface gives back.
    float near = 0.55F;
    float spill = 0.16F;  // the faint wide spill that finds the horse's back and mane
    double reach = WARM_REACH;
    double lantern_depth = 0.35;
    Rgb warm_tint = palette::SKIN_LIT;
    int planes = 0;                   // light in this many value steps, as a painter lays planes
    double softness = FORM_SOFTNESS;  // roundness of the form, fraction of width
};

struct Lights {
    Vec2 moon;
    double moon_radius;
    Vec2 flame;
    Vec2 clasp;    // where the cloak is fastened; its folds fan out from here
    Vec2 fan_top;  // toward the ends of its upper and lower edges
    Vec2 fan_bottom;
    double width;
};

// The part of the canvas a mask covers, widened by a margin, so a small part costs little.
struct Box {
    int x0 = 0;
    int y0 = 0;
    int x1 = -1;  // inclusive
    int y1 = -1;
    bool empty() const { return x1 < x0 || y1 < y0; }
};

Box covered_box(const Mask& mask, int margin) {
    Box box{mask.width(), mask.height(), -1, -1};
    for (int y = 0; y < mask.height(); ++y) {
        const float* row = &mask.at(0, y);
        for (int x = 0; x < mask.width(); ++x) {
            if (row[x] <= 0.0F) continue;
            box.x0 = std::min(box.x0, x);
            box.x1 = std::max(box.x1, x);
            box.y0 = std::min(box.y0, y);
            box.y1 = std::max(box.y1, y);
        }
    }
    if (box.empty()) return box;
    return {std::max(0, box.x0 - margin), std::max(0, box.y0 - margin),
            std::min(mask.width() - 1, box.x1 + margin),
            std::min(mask.height() - 1, box.y1 + margin)};
}

Mask cut(const Mask& mask, const Box& box) {
    Mask out(box.x1 - box.x0 + 1, box.y1 - box.y0 + 1);
    for (int y = 0; y < out.height(); ++y) {
        for (int x = 0; x < out.width(); ++x) out.at(x, y) = mask.at(box.x0 + x, box.y0 + y);
    }
    return out;
}

Rgb skin_colour(double distance_in_widths) {
    const double t = distance_in_widths / WARM_REACH;
    if (t < 0.6) return mix(palette::SKIN_LIT, palette::SKIN_MID, to_float(t / 0.6));
    return mix(palette::SKIN_MID, palette::SKIN_DARK, to_float(std::min(1.0, (t - 0.6) / 0.8)));
}

// Light gathered into a few flat values with short soft steps between them.
double in_planes(double light, int planes) {
    if (planes <= 0) return light;
    const double at = std::clamp(light, 0.0, 1.0) * planes;
    const double whole = std::floor(at);
    return (whole + smoothstep(0.35, 0.65, at - whole)) / planes;
}

// Cloth streaming from a pinned point falls into folds that fan out from it toward
// the free end. Across each fold the side turned up to the lantern takes the light,
// the side turned down falls into shadow and the trough between is darkest; a wave
// running down the cloth with the wind breaks the folds up.
double fold_shade(Vec2 p, const Lights& lights) {
    const Vec2 from = p - lights.clasp;
    const auto angle_of = [](Vec2 v) { return steady_atan2(v.y, -v.x); };
    // Most folds run through the sail between the two far ends; the cloth hanging down
    // the rider's back below them holds only a few.
    const double top = angle_of(lights.fan_top - lights.clasp);
    const double bottom = angle_of(lights.fan_bottom - lights.clasp);
    const double fan = (angle_of(from) - top) / (bottom - top);
    const double across = fan < 1.0 ? fan : 1.0 + (fan - 1.0) * 0.25;
    const double reach = length(from) / lights.width;
    // Irregular spacing: the phase drifts with noise along and across the cloth.
    const double drift = fractal_noise(reach * 6.0, across * 2.0, 3, FOLD_SEED) - 0.5;
    const double wave = steady_sin(reach * 45.0 - across * 3.0 + drift * 3.0);
    const double phase = 2.0 * PI * FOLDS * across + drift * 7.0 + wave * 0.5;
    const double height = steady_sin(phase);
    const double facing = -steady_cos(phase);
    const double ripple = fractal_noise(reach * 40.0, across * 20.0, 2, FOLD_SEED + 1) - 0.5;
    const double depth = smoothstep(0.0, 0.05, reach);
    return 0.85 + depth * (0.24 * facing + 0.14 * height + 0.10 * wave + 0.15 * ripple);
}

// The slope of a rounded form taken as its surface normal, before normalising:
// (nx, ny, 1) with length `len`.
struct Normal {
    double x;
    double y;
    double len;
};

Normal form_normal(const Mask& form, Vec2 local, double step, double gain) {
    const double gx =
        (form.sample(local.x + step, local.y) - form.sample(local.x - step, local.y)) /
        (2.0 * step);
    const double gy =
        (form.sample(local.x, local.y + step) - form.sample(local.x, local.y - step)) /
        (2.0 * step);
    const double nx = -gx * gain;
    const double ny = -gy * gain;
    return {nx, ny, std::sqrt(nx * nx + ny * ny + 1.0)};
}

// Sheen on surfaces turned up toward the sky.
Rgb with_sheen(Rgb c, const Material& material, const Normal& n, int ix, int iy) {
    const double up = in_planes(std::max(0.0, (-n.y * 0.8 + 0.35) / n.len), material.planes);
    double sheen = material.sheen * up * up;
    if (material.gloss != nullptr) sheen += 0.7 * material.gloss->at(ix, iy);
    return mix(c, palette::SHEEN, to_float(std::min(1.0, sheen)));
}

// Cool rim on the edges that face the moon and the sky above.
Rgb with_rim(Rgb c, const Material& material, const Mask& edge, Vec2 local, Vec2 p,
             double rim_offset, const Lights& lights) {
    const Vec2 to_moon = normalized(lights.moon - p);
    const Vec2 light_dir = normalized(to_moon * 0.6 + Vec2{0.0, -1.0});
    const double outside =
        edge.sample(local.x + light_dir.x * rim_offset, local.y + light_dir.y * rim_offset);
    // Lost and found: the rim comes and goes along the edge, as a brush would leave it.
    const double found = smoothstep(
        0.3, 0.7, fractal_noise(p.x / lights.width * 40.0, p.y / lights.width * 40.0, 2, RIM_SEED));
    const double rim = material.rim * smoothstep(0.6, 0.1, outside) * (0.35 + 0.5 * found);
    const double near_moon = bell(length(lights.moon - p) / (lights.moon_radius * 3.0));
    const Rgb rim_colour = mix(palette::RIM, palette::RIM_PEAK, to_float(near_moon));
    return mix(c, rim_colour, to_float(std::min(1.0, rim * (0.55 + 0.45 * near_moon))));
}

// The lantern: warm, close, gone within a short reach; a faint wider spill still
// finds the horse's back and mane.
Rgb with_lantern(Rgb c, const Material& material, const Normal& n, Vec2 to_flame,
                 double flame_distance, double folds) {
    const double dz = material.lantern_depth;
    const double fall = bell(flame_distance / material.reach);
    const double spill = material.spill * bell(flame_distance / (WARM_REACH * 3.2));
    const Vec2 l = normalized(to_flame);
    const double facing =
        in_planes(std::max(0.0, (n.x * l.x + n.y * l.y + dz) / (n.len * std::sqrt(1.0 + dz * dz))),
                  material.planes);
    const Rgb warm_light = material.cloth ? palette::CLOAK_LIT : material.warm_tint;
    const double near = (material.cloth ? 1.1 : material.near) * fall;
    return c + warm_light * to_float(material.warm * facing * folds * (near + spill));
}

void paint_part(Image& canvas, const Mask& whole, const Material& material, const Lights& lights,
                const Frame& frame) {
    const double form_sigma = frame.span(material.softness);
    const double rim_offset = frame.span(RIM_WIDTH);
    const double step = std::max(1.0, frame.span(0.002));
    const Box box = covered_box(
        whole, static_cast<int>(std::ceil(3.0 * form_sigma + step + 2.0 * rim_offset)) + 2);
    if (box.empty()) return;
    const Mask mask = cut(whole, box);
    const Mask edge = blurred(mask, rim_offset * 0.6);
    const Mask form = blurred(mask, form_sigma);
    const double normal_gain = form_sigma * 1.5;
    for (int y = 0; y < mask.height(); ++y) {
        for (int x = 0; x < mask.width(); ++x) {
            const float cover = mask.at(x, y);
            if (cover <= 0.0F) continue;
            const Vec2 local{x + 0.5, y + 0.5};
            const int ix = x + box.x0;
            const int iy = y + box.y0;
            const Vec2 p{ix + 0.5, iy + 0.5};
            // A rounded form: the blurred mask acts as height, its slope as the normal.
            const Normal n = form_normal(form, local, step, normal_gain);

            const Vec2 to_flame = lights.flame - p;
            const double flame_distance = length(to_flame) / lights.width;
            Rgb c = material.skin ? skin_colour(flame_distance) * 0.85F : material.base;
            const double folds = material.cloth ? fold_shade(p, lights) : 1.0;
            c = c * to_float(folds);
            c = with_sheen(c, material, n, ix, iy);
            c = with_rim(c, material, edge, local, p, rim_offset, lights);
            c = with_lantern(c, material, n, to_flame, flame_distance, folds);

            Rgb& out = canvas.at(ix, iy);
            out = mix(out, clamp255(c), cover);
        }
    }
}

// Folds and the face's accents: darker paint over what is there, with the lantern's
// light catching the ridge on the side of a fold that faces it.
void paint_accents(Image& canvas, const Mask& whole, float depth, const Lights& lights,
                   const Frame& frame) {
    const double soften = frame.span(0.0006);
    const Box box = covered_box(whole, static_cast<int>(std::ceil(soften * 3.0)) + 2);
    if (box.empty()) return;
    const Mask mask = blurred(cut(whole, box), soften);
    const double ridge_offset = frame.span(0.0018);
    for (int y = 0; y < mask.height(); ++y) {
        for (int x = 0; x < mask.width(); ++x) {
            const Vec2 p{x + 0.5 + box.x0, y + 0.5 + box.y0};
            const Vec2 l = normalized(lights.flame - p);
            const double ridge =
                std::max(0.0, static_cast<double>(mask.sample(x + 0.5 - l.x * ridge_offset,
                                                              y + 0.5 - l.y * ridge_offset)) -
                                  mask.at(x, y));
            const double fall = bell(length(lights.flame - p) / lights.width / RIDER_REACH);
            Rgb& c = canvas.at(static_cast<int>(p.x), static_cast<int>(p.y));
            c = c * (1.0F - depth * mask.at(x, y));
            c = clamp255(c + palette::SKIN_LIT * to_float(0.35 * ridge * fall));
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

// Thin lines of the moon's light laid over what is painted: the topline and the
// shining sides of the hair. Brightest near the moon, and coming and going as a
// brush leaves a rim.
void paint_moonlit(Image& canvas, const Mask& whole, double strength, const Lights& lights) {
    const Box box = covered_box(whole, 0);
    if (box.empty()) return;
    for (int y = box.y0; y <= box.y1; ++y) {
        for (int x = box.x0; x <= box.x1; ++x) {
            const float m = whole.at(x, y);
            if (m <= 0.0F) continue;
            const Vec2 p{x + 0.5, y + 0.5};
            const double found = smoothstep(
                0.25, 0.7,
                fractal_noise(p.x / lights.width * 30.0, p.y / lights.width * 30.0, 2, RIM_SEED));
            const double near_moon = bell(length(lights.moon - p) / (lights.moon_radius * 3.5));
            const Rgb rim_colour = mix(palette::RIM, palette::RIM_PEAK, to_float(near_moon));
            Rgb& c = canvas.at(x, y);
            c = mix(c, rim_colour,
                    to_float(m * strength * (0.45 + 0.55 * found) * (0.7 + 0.3 * near_moon)));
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
    const Lights lights{frame.at(ravelmoor::MOON_C),
                        frame.span(MOON_RADIUS),
                        frame.at(ravelmoor::LANTERN_P),
                        rider.clasp,
                        rider.fan_top,
                        rider.fan_bottom,
                        static_cast<double>(frame.width())};

    const Material far_side{palette::CORE_SHADOW, 0.3F, 0.5F, 0.2F};
    Material coat{palette::COAT, 0.55F, 1.0F, 1.0F};
    coat.gloss = &horse.gloss;
    // The lantern hangs high behind the withers: its light reaches the croup, the
    // near shoulder and the neck faintly, and leaves the rest of the coat black.
    coat.near = 0.10F;
    coat.reach = HORSE_REACH;
    Material mass = coat;
    mass.rim = 0.0F;
    mass.sheen = 0.8F;
    mass.softness = FORM_SOFTNESS * 2.2;
    // The barrel turns away under the rider and stays in half-tone between the two
    // rounder masses.
    Material barrel = mass;
    barrel.sheen = 0.5F;
    const Material hair{palette::COAT, 0.35F, 0.8F, 0.8F};
    Material horn{palette::HORN, 0.2F, 0.6F, 0.3F};
    horn.softness = FORM_SOFTNESS * 0.3;
    Material sole{palette::SOLE, 0.0F, 0.3F, 0.2F};
    sole.softness = FORM_SOFTNESS * 0.2;
    const Material cloak{palette::CLOAK_SHADOW, 0.0F, 0.6F, 1.0F, false, true};
    Material lining{palette::CLOAK_LINING, 0.25F, 0.5F, 1.0F};
    lining.near = 1.0F;
    lining.warm_tint = palette::CLOAK_LIT;
    lining.softness = FORM_SOFTNESS * 0.3;

    // The rider: near enough the lantern that it models him, and in planes.
    const auto worn = [](Rgb base, float sheen, float rim, float near, Rgb tint) {
        Material m{base, sheen, rim, 1.0F};
        m.near = near;
        m.reach = RIDER_REACH;
        m.spill = 0.0F;
        m.lantern_depth = 0.6;
        m.warm_tint = tint;
        m.planes = 4;
        m.softness = FORM_SOFTNESS * 0.6;
        return m;
    };
    const Material clothes = worn(palette::RIDER_COAT, 0.20F, 0.9F, 1.0F, palette::SKIN_LIT);
    const Material far_sleeve =
        worn(palette::RIDER_COAT * 1.5F, 0.45F, 1.2F, 0.3F, palette::SKIN_LIT);
    const Material breeches = worn(palette::BREECHES, 0.30F, 0.9F, 0.6F, palette::SKIN_LIT);
    const Material boots = worn(palette::LEATHER * 0.8F, 0.45F, 0.9F, 0.6F, palette::SKIN_LIT);
    const Material gloves = worn(palette::GLOVE, 0.25F, 0.5F, 0.7F, palette::SKIN_LIT);
    const Material gauntlet = worn(palette::GLOVE * 0.8F, 0.15F, 0.5F, 0.8F, palette::SKIN_LIT);
    const Material linen = worn(palette::LINEN, 0.20F, 0.8F, 0.8F, palette::FLAME);
    Material skin = worn(palette::SKIN_DARK, 0.0F, 0.45F, 1.6F, palette::SKIN_LIT);
    skin.lantern_depth = 0.8;
    skin.reach = FACE_REACH;
    skin.planes = 5;
    skin.softness = FORM_SOFTNESS * 0.6;
    const Material felt = worn(palette::HAT, 0.25F, 1.1F, 0.9F, palette::SKIN_LIT);
    Material brim = felt;
    brim.near = 1.3F;  // its underside faces the lantern
    brim.softness = FORM_SOFTNESS * 0.25;
    const Material band = worn(palette::CLOAK_SHADOW * 0.8F, 0.2F, 0.8F, 1.0F, palette::CLOAK_LIT);
    const Material plume = worn(palette::PLUME, 0.20F, 1.0F, 0.8F, palette::CLOAK_LIT);
    const Material locks = worn(palette::HAIR, 0.20F, 1.0F, 0.8F, palette::SKIN_LIT);
    const Material saddle_cloth = worn(palette::SADDLE_CLOTH, 0.20F, 0.8F, 0.5F, palette::SKIN_LIT);
    const Material leather = worn(palette::LEATHER * 1.2F, 0.15F, 0.7F, 0.6F, palette::SKIN_LIT);
    const Material metal = worn(palette::BRASS * 0.6F, 0.15F, 0.5F, 1.0F, palette::FLAME);
    Material lantern_frame{palette::LEATHER, 0.0F, 0.4F, 0.3F};

    // Each part once, in painting order, saying whether it belongs to the figures'
    // outline, so the outline cannot miss a part that is painted.
    struct Part {
        const Mask& mask;
        const Material& material;
        bool outline;
    };
    Mask all(frame.width(), frame.height());
    const auto paint_parts = [&](std::initializer_list<Part> parts) {
        for (const Part& part : parts) {
            paint_part(canvas, part.mask, part.material, lights, frame);
            if (part.outline) merge_max(all, part.mask);
        }
    };

    paint_parts({
        {horse.far_legs, far_side, true},
        {horse.body, coat, true},
        {horse.shoulder, mass, false},
        {horse.barrel, barrel, false},
        {horse.quarters, mass, false},
        {horse.horn, horn, true},
        {horse.soles, sole, false},
    });
    paint_face(canvas, frame);
    paint_parts({{horse.hair, hair, true}});
    paint_moonlit(canvas, horse.topline, 0.65, lights);
    paint_moonlit(canvas, horse.hair_shine, 0.32, lights);
    paint_parts({
        {rider.bridle, leather, false},
        {rider.cloak, cloak, true},
        {rider.cloak_lining, lining, false},
        {rider.saddle_cloth, saddle_cloth, true},
        {rider.saddle, leather, true},
        {rider.straps, leather, false},
        {rider.far_arm, far_sleeve, false},
        {rider.coat, clothes, true},
        {rider.belt, leather, false},
        {rider.leg, breeches, true},
        {rider.boot, boots, true},
        {rider.hair, locks, false},
        {rider.face, skin, true},
        {rider.cloak_drape, cloak, false},
        {rider.collar, linen, false},
        {rider.plume, plume, true},
        {rider.hat, felt, true},
        {rider.band, band, false},
        {rider.brim, brim, true},
        {rider.arm, clothes, true},
        {rider.cuffs, gauntlet, false},
        {rider.reins, leather, false},
        {rider.gloves, gloves, true},
    });
    paint_accents(canvas, rider.creases, 0.45F, lights, frame);
    paint_accents(canvas, blurred(rider.shade, frame.span(0.003)), 0.45F, lights, frame);
    paint_accents(canvas, rider.features, 0.6F, lights, frame);
    paint_glass(canvas, rider.glass, lights);
    merge_max(all, rider.glass);
    paint_parts({
        {rider.lantern, lantern_frame, true},
        {rider.metal, metal, false},
    });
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
