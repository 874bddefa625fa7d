#include "paint_plate/figures.h"

#include <cmath>
#include <cstdint>

#include "paint_plate/blur.h"
#include "paint_plate/geometry.h"
#include "paint_plate/horse.h"
#include "paint_plate/noise.h"
#include "paint_plate/palette.h"
#include "paint_plate/random.h"
#include "paint_plate/rider.h"
#include "paint_plate/shaping.h"
#include "paint_plate/sky.h"
#include "paint_plate/steady_math.h"

namespace paint {
namespace {

constexpr double kWarmReach = 0.075;     // lantern light falloff radius, fraction of width
constexpr double kRimWidth = 0.0032;     // moonlit edge width, fraction of width
constexpr double kFormSoftness = 0.010;  // blur giving the rounded form, fraction of width
constexpr std::uint32_t kFoldSeed = 919;
constexpr std::uint32_t kRimSeed = 3301;
constexpr std::uint32_t kSparkSeed = 2027;
constexpr double kHaloReach = 0.25;  // fraction of width beyond which the lantern's halo is nil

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
    double moonRadius;
    Vec2 flame;
    Vec2 collar;  // where the cloak is pinned; its folds fan out from here
    double width;
};

Rgb skinColour(double distanceInWidths) {
    const double t = distanceInWidths / kWarmReach;
    if (t < 0.6) return mix(palette::kSkinLit, palette::kSkinMid, toFloat(t / 0.6));
    return mix(palette::kSkinMid, palette::kSkinDark, toFloat(std::min(1.0, (t - 0.6) / 0.8)));
}

// Cloth streaming from a pinned point falls into folds that fan out with the wind:
// light on the ridges, dark in the troughs.
double foldShade(Vec2 p, const Lights& lights) {
    const Vec2 from = p - lights.collar;
    const double angle = steadyAtan2(from.y, -from.x);
    const double reach = length(from) / lights.width;
    // Irregular spacing: the phase drifts with noise along and across the cloth.
    const double drift = fractalNoise(reach * 9.0, angle * 2.5, 4, kFoldSeed) - 0.5;
    const double folds = steadySin(angle * 16.0 + drift * 9.0 + reach * 22.0);
    const double ripple = fractalNoise(reach * 40.0, angle * 12.0, 3, kFoldSeed + 1) - 0.5;
    return 0.8 + (0.22 * folds + 0.25 * ripple) * smoothstep(0.0, 0.05, reach);
}

void paintPart(Image& canvas, const Mask& mask, const Material& material, const Lights& lights,
               const Frame& frame) {
    const Mask edge = blurred(mask, frame.span(kRimWidth) * 0.6);
    const Mask form = blurred(mask, frame.span(kFormSoftness));
    const double rimOffset = frame.span(kRimWidth);
    const double step = std::max(1.0, frame.span(0.002));
    const double normalGain = frame.span(kFormSoftness) * 1.5;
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
            const double nx = -gx * normalGain;
            const double ny = -gy * normalGain;
            const double nlen = std::sqrt(nx * nx + ny * ny + 1.0);

            const Vec2 toFlame = lights.flame - p;
            const double flameDistance = length(toFlame) / lights.width;
            Rgb c = material.skin ? skinColour(flameDistance) * 0.85F : material.base;
            const double folds = material.cloth ? foldShade(p, lights) : 1.0;
            c = c * toFloat(folds);

            // Sheen on surfaces turned up toward the sky.
            const double up = std::max(0.0, (-ny * 0.8 + 0.35) / nlen);
            double sheen = material.sheen * up * up;
            if (material.gloss != nullptr) sheen += 0.7 * material.gloss->at(x, y);
            c = mix(c, palette::kSheen, toFloat(std::min(1.0, sheen)));

            // Cool rim on the edges that face the moon and the sky above.
            const Vec2 toMoon = normalized(lights.moon - p);
            const Vec2 lightDir = normalized(toMoon * 0.6 + Vec2{0.0, -1.0});
            const double outside =
                edge.sample(p.x + lightDir.x * rimOffset, p.y + lightDir.y * rimOffset);
            // Lost and found: the rim comes and goes along the edge, as a brush would leave it.
            const double found = smoothstep(
                0.3, 0.7,
                fractalNoise(p.x / lights.width * 40.0, p.y / lights.width * 40.0, 2, kRimSeed));
            const double rim = material.rim * smoothstep(0.6, 0.1, outside) * (0.35 + 0.5 * found);
            const double nearMoon = bell(length(lights.moon - p) / (lights.moonRadius * 3.0));
            const Rgb rimColour = mix(palette::kRim, palette::kRimPeak, toFloat(nearMoon));
            c = mix(c, rimColour, toFloat(rim * (0.55 + 0.45 * nearMoon)));

            // The lantern: warm, from above, gone within a short reach; a faint wider
            // spill still finds the horse's back and mane.
            const double fall = bell(flameDistance / kWarmReach);
            const double spill = 0.16 * bell(flameDistance / (kWarmReach * 3.2));
            const double dz = 0.35;  // low: the light models the form instead of washing it
            const Vec2 l = normalized(toFlame);
            const double facing =
                std::max(0.0, (nx * l.x + ny * l.y + dz) / (nlen * std::sqrt(1.0 + dz * dz)));
            const Rgb warmLight = material.cloth ? palette::kCloakLit : palette::kSkinLit;
            const double near = (material.skin ? 0.5 : (material.cloth ? 1.1 : 0.55)) * fall;
            c = c + warmLight * toFloat(material.warm * facing * folds * (near + spill));

            canvas.at(x, y) = mix(canvas.at(x, y), clamp255(c), cover);
        }
    }
}

void paintGlass(Image& canvas, const Mask& glass, const Lights& lights) {
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            const float cover = glass.at(x, y);
            if (cover <= 0.0F) continue;
            const double d = length(Vec2{x + 0.5, y + 0.5} - lights.flame) / lights.width;
            const Rgb c = mix(palette::kFlame, palette::kGlass, toFloat(smoothstep(0.0, 0.012, d)));
            canvas.at(x, y) = mix(canvas.at(x, y), c, cover);
        }
    }
}

// The horse's eye and flared nostril: small, but they make the head a head.
void paintFace(Image& canvas, const Frame& frame) {
    Mask socket(frame.width(), frame.height());
    fillEllipse(socket, frame.at(0.6955, 0.3345), frame.span(0.0058), frame.span(0.0036), 0.9);
    Mask eye(frame.width(), frame.height());
    fillEllipse(eye, frame.at(0.696, 0.335), frame.span(0.0036), frame.span(0.0024), 0.9);
    Mask glint(frame.width(), frame.height());
    fillEllipse(glint, frame.at(0.6968, 0.3340), frame.span(0.0008), frame.span(0.0006), 0.0);
    Mask nostril(frame.width(), frame.height());
    fillEllipse(nostril, frame.at(0.7345, 0.4505), frame.span(0.0055), frame.span(0.0030), 1.1);
    Mask flare(frame.width(), frame.height());
    fillEllipse(flare, frame.at(0.7325, 0.4475), frame.span(0.0075), frame.span(0.0045), 1.1);
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            Rgb& c = canvas.at(x, y);
            c = mix(c, palette::kSheen, flare.at(x, y) * 0.8F);
            c = mix(c, palette::kCoreShadow, nostril.at(x, y));
            c = mix(c, palette::kSheen, socket.at(x, y) * 0.55F);
            c = mix(c, palette::kCoreShadow, eye.at(x, y));
            c = mix(c, palette::kRimPeak, glint.at(x, y));
        }
    }
}

}  // namespace

Mask paintFigures(Image& canvas, const Frame& frame) {
    const HorseMasks horse = shapeHorse(frame);
    const RiderMasks rider = shapeRider(frame);
    const Lights lights{frame.at(ravelmoor::MOON_C), frame.span(kMoonRadius),
                        frame.at(ravelmoor::LANTERN_P), rider.collar,
                        static_cast<double>(frame.width())};

    const Material farSide{palette::kCoreShadow, 0.3F, 0.35F, 0.2F};
    Material coat{palette::kCoat, 0.55F, 1.0F, 1.0F};
    coat.gloss = &horse.gloss;
    const Material hair{palette::kCoat, 0.35F, 0.8F, 0.8F};
    const Material cloak{palette::kCloakShadow, 0.0F, 0.6F, 1.0F, false, true};
    const Material clothes{palette::kRiderCoat, 0.25F, 0.9F, 1.0F};
    const Material boots{palette::kLeather * 0.7F, 0.45F, 0.8F, 0.6F};
    const Material skin{palette::kSkinMid, 0.0F, 0.3F, 1.0F, true};
    const Material metal{palette::kLeather, 0.0F, 0.4F, 0.3F};
    const Material leather{palette::kLeather, 0.0F, 0.2F, 0.5F};

    paintPart(canvas, horse.farLegs, farSide, lights, frame);
    paintPart(canvas, horse.body, coat, lights, frame);
    paintFace(canvas, frame);
    paintPart(canvas, horse.hair, hair, lights, frame);
    paintPart(canvas, rider.cloak, cloak, lights, frame);
    paintPart(canvas, rider.body, clothes, lights, frame);
    paintPart(canvas, rider.boots, boots, lights, frame);
    paintPart(canvas, rider.skin, skin, lights, frame);
    paintPart(canvas, rider.hat, clothes, lights, frame);
    paintPart(canvas, rider.arm, clothes, lights, frame);
    paintPart(canvas, rider.reins, leather, lights, frame);
    paintGlass(canvas, rider.glass, lights);
    paintPart(canvas, rider.lantern, metal, lights, frame);

    Mask all = horse.farLegs;
    for (const Mask* m : {&horse.body, &horse.hair, &rider.cloak, &rider.body, &rider.boots,
                          &rider.skin, &rider.hat, &rider.arm, &rider.lantern, &rider.glass}) {
        mergeMax(all, *m);
    }
    return all;
}

void paintLanternLight(Image& canvas, const Frame& frame, LanternPass pass) {
    const bool withHalo = pass == LanternPass::InTheScene;
    const Vec2 flame = frame.at(ravelmoor::LANTERN_P);
    const double width = frame.width();
    const double flameHeight = frame.span(0.0145);
    const double flameWidth = frame.span(0.0056);
    // Past this reach the halo is below a thousandth of a colour step.
    const double reach = withHalo ? frame.span(kHaloReach) : flameHeight * 1.5;
    const int x0 = std::max(0, static_cast<int>(flame.x - reach));
    const int x1 = std::min(canvas.width() - 1, static_cast<int>(flame.x + reach));
    const int y0 = std::max(0, static_cast<int>(flame.y - reach));
    const int y1 = std::min(canvas.height() - 1, static_cast<int>(flame.y + reach));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const Vec2 p{x + 0.5, y + 0.5};
            const double d = length(p - flame) / width;
            const double halo = !withHalo ? 0.0 : 0.55 * bell(d / 0.018) + 0.22 * bell(d / 0.06);
            Rgb c = screen(canvas.at(x, y), palette::kFlame, toFloat(halo));
            // The flame: a teardrop pointing up, bending left with the draught.
            const double v = (p.y - flame.y) / flameHeight;  // -1 at the tip, +0.5 at the base
            const double lean = -0.35 * (v < 0.0 ? v * v : 0.0) * flameHeight;
            const double u = (p.x - flame.x - lean) / flameWidth;
            const double profile = v < 0.0 ? (1.0 + v) : std::max(0.0, 1.0 - 2.0 * v);
            const double inside = profile - std::abs(u);
            if (v > -1.0 && v < 0.5 && inside > -0.3) {
                const double core = smoothstep(-0.3, 0.4, inside);
                c = mix(c,
                        mix(palette::kFlame, palette::kFlameCore,
                            toFloat(smoothstep(0.3, 0.8, inside))),
                        toFloat(core));
            }
            canvas.at(x, y) = c;
        }
    }
    if (pass == LanternPass::InTheScene) return;
    // Sparks torn from the lantern stream back on the wind.
    Random random(kSparkSeed);
    Mask trails(canvas.width(), canvas.height());
    Mask cores(canvas.width(), canvas.height());
    constexpr int kSparks = 26;
    for (int i = 0; i < kSparks; ++i) {
        // One draw per statement: the order of draws inside one expression is up to the compiler.
        const double t = random.unit();
        const double spread = random.signedUnit();
        const double drift = random.signedUnit();
        const double streak = random.unit();
        const double tilt = random.signedUnit();
        const Vec2 at = flame + Vec2{-frame.span(0.02 + 0.22 * t),
                                     frame.span(0.03 * spread + 0.04 * t * drift)};
        const Vec2 tail = at + Vec2{frame.span(0.004 + 0.006 * streak), frame.span(0.001 * tilt)};
        const double r = frame.span(0.0008 + 0.0009 * random.unit()) * (1.0 - 0.5 * t);
        // A hot core leading, a fading trail behind it.
        fillTaperedPath(trails, {{at, r * 0.8}, {tail, r * 0.15}});
        fillEllipse(cores, at, r * 1.1, r * 1.1, 0.0);
    }
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            Rgb& c = canvas.at(x, y);
            c = mix(c, palette::kGlass, trails.at(x, y) * 0.7F);
            c = mix(c, palette::kFlame, cores.at(x, y));
        }
    }
}

}  // namespace paint
