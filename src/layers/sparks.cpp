#include "layers/sparks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <span>

#include "camera/plate_anchors.h"
#include "gfx/pixel_ops.h"
#include "layers/scale_unit.h"

namespace ravelmoor {

namespace {

constexpr std::uint32_t SEED = 4242;
constexpr double BASE_RATE = 46.0;      // sparks per second, scaled by the flicker term
constexpr double BIRTH_SPREAD = 0.014;  // birth disc radius, of the screen width
constexpr double BIRTH_FLATTEN = 0.7;   // the birth disc's height over its width
constexpr double FULL_ALPHA = 235.0;
constexpr double FADE_EXPONENT = 1.4;
constexpr int HEAD_BOOST = 40;         // alpha the head adds over its streak
constexpr double TAIL_SECONDS = 0.03;  // the streak's length, in seconds of flight
constexpr double WOBBLE = 0.3;         // pixels per frame, not per second
constexpr double WOBBLE_RATE = 31.0;   // radians per second
constexpr double WOBBLE_WAVE = 0.05;   // radians per pixel of x

constexpr std::array<gfx::Rgb, 3> SPARK_COLORS{{{255, 190, 90}, {255, 140, 40}, {255, 220, 150}}};

}  // namespace

int spark_alpha(double k) { return static_cast<int>(FULL_ALPHA * std::pow(1 - k, FADE_EXPONENT)); }

int spark_head_alpha(int streak_alpha) { return std::min(255, streak_alpha + HEAD_BOOST); }

int spark_width(double s) { return std::max(1, static_cast<int>(s)); }

gfx::Point spark_tail(const Spark& spark) {
    return {spark.x - TAIL_SECONDS * spark.vx, spark.y - TAIL_SECONDS * spark.vy};
}

Sparks::Sparks(int w, int h) : w_(w), h_(h), u_(scale_unit(w)), rng_(SEED), overlay_(w, h) {}

Spark Sparks::_born(ScreenPoint origin) {
    // Seven draws per birth, in this order. The distance is uniform along the
    // radius, so births crowd toward the centre.
    const double theta = rng_.uniform(0, 2 * std::numbers::pi);
    const double d = rng_.uniform(0, BIRTH_SPREAD * w_);
    Spark spark{};
    spark.x = origin.x + std::cos(theta) * d;
    spark.y = origin.y + std::sin(theta) * d * BIRTH_FLATTEN;
    spark.vx = -(0.04 + 0.13 * rng_.random()) * w_;
    spark.vy = -(0.008 + 0.05 * rng_.random()) * h_;
    spark.life = rng_.uniform(0.6, 1.7);
    spark.s = rng_.uniform(0.8, 2.4) * u_;
    spark.c = rng_.choice(std::span<const gfx::Rgb>(SPARK_COLORS));
    spark.age = 0.0;
    return spark;
}

void Sparks::step(const gfx::SurfaceView& screen, double dt, double t, const GallopPlate& plate,
                  double flick) {
    advance(dt, t, plate, flick);
    draw(screen, screen.bounds());
}

void Sparks::advance(double dt, double t, const GallopPlate& plate, double flick) {
    overlay_.begin_frame();
    const ScreenPoint origin = plate.to_screen(LANTERN_P.x, LANTERN_P.y);
    parts_.emit(dt * BASE_RATE * (0.65 + 0.7 * flick), [&] { return _born(origin); });

    gfx::RunList& target = overlay_.target();
    parts_.age(dt, [&](Spark& spark) {
        spark.x += spark.vx * dt;
        // The wobble uses the x just moved to and is a per-frame displacement.
        spark.y += spark.vy * dt + WOBBLE * std::sin(WOBBLE_RATE * t + WOBBLE_WAVE * spark.x);
        const int alpha = spark_alpha(spark.age / spark.life);
        const int width = spark_width(spark.s);
        // Written, not blended: the head replaces its own streak where they
        // meet, and a later spark replaces an earlier one.
        gfx::write_line(target, spark_tail(spark), {spark.x, spark.y}, width,
                        gfx::with_alpha(spark.c, static_cast<std::uint8_t>(alpha)));
        const auto head_alpha = static_cast<std::uint8_t>(spark_head_alpha(alpha));
        gfx::write_circle(target, gfx::to_pixel(spark.x), gfx::to_pixel(spark.y), width,
                          gfx::with_alpha(spark.c, head_alpha));
    });
}

void Sparks::draw(const gfx::SurfaceView& screen, const gfx::Rect& band) {
    overlay_.composite_onto(screen, band);
}

}  // namespace ravelmoor
