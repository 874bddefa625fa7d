/*
 * Turns a frame time into a crop of the painting and draws that crop, scaled to the screen, under
 * a pale veil. advance settles the crop and the veil's alpha in members that draw, to_screen and
 * sampled_crop then read, so it has to run first for each frame. The crop stays in painting pixels
 * even when frames are cut from a smaller copy, and is converted only where that copy is sampled.
 */
#include "camera/gallop_plate.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "gfx/blit.h"
#include "gfx/scale.h"

namespace ravelmoor {

namespace {

constexpr double TWO_PI = 2.0 * std::numbers::pi;
constexpr double SWAY_HZ = 0.617;
constexpr double SWAY_AMPLITUDE = 0.0035;  // of the painting's width
constexpr double BOB_AMPLITUDE = 0.006;    // of the painting's height
constexpr double VEIL_PEAK_ALPHA = 120.0;
constexpr double VEIL_VISIBLE = 0.01;

int truncate_to_int(double value) { return static_cast<int>(value); }

}  // namespace

GallopPlate::GallopPlate(int w, int h, const std::filesystem::path& plate_path)
    : GallopPlate(w, h, PlatePainting::open(plate_path)) {}

// The arguments may be evaluated in any order: take_for_screen lets go of the pixels but leaves
// the painting's width and height unchanged.
GallopPlate::GallopPlate(int w, int h, PlatePainting&& painting, PlateSampling sampling)
    : GallopPlate(w, h, painting.width(), painting.height(),
                  painting.take_for_screen(w, h, sampling)) {}

GallopPlate::GallopPlate(int w, int h, PlatePainting& painting, PlateSampling sampling)
    : GallopPlate(w, h, painting.width(), painting.height(), painting.for_screen(w, h, sampling)) {}

// Members are initialised in declaration order, so sampled_ is filled before prepared_ reads it.
// The larger ratio makes s_ the scale at which the painting covers both axes: 3840 x 2160 on 1280
// x 1024 gives max(0.333, 0.474) = 0.474.
GallopPlate::GallopPlate(int w, int h, int pw, int ph, SampledPlate sampled)
    : sampled_(std::move(sampled.pixels)),
      x_scale_(sampled.x_scale),
      y_scale_(sampled.y_scale),
      prepared_(sampled_->width() != pw || sampled_->height() != ph),
      pw_(pw),
      ph_(ph),
      w_(w),
      h_(h),
      s_(std::max(static_cast<double>(w) / pw_, static_cast<double>(h) / ph_)),
      crop_{0, 0, pw_, ph_} {}

gfx::SourceArea GallopPlate::sampled_crop() const {
    return {crop_.cx * x_scale_, crop_.cy * y_scale_, crop_.cw * x_scale_, crop_.ch * y_scale_};
}

void GallopPlate::_view(double z, double t) {
    int cw = truncate_to_int(w_ / (s_ * z));
    int ch = truncate_to_int(h_ / (s_ * z));
    cw = std::max(2, std::min(pw_, cw));
    ch = std::max(2, std::min(ph_, ch));

    // Sway and bob run on t, not on the place in the cycle: 36 seconds hold 66.6 strides, so
    // restarting them with each cycle would make the picture jerk.
    const double sway = std::sin(TWO_PI * SWAY_HZ * t) * SWAY_AMPLITUDE * pw_;
    const double bob =
        (0.55 * std::sin(TWO_PI * STRIDE * t) + 0.22 * std::sin(TWO_PI * 2 * STRIDE * t + 0.9)) *
        BOB_AMPLITUDE * ph_;
    int cx = truncate_to_int(ANCHOR.x * pw_ + sway - cw / 2.0);
    int cy = truncate_to_int(ANCHOR.y * ph_ + bob - ch / 2.0);
    // Holds the crop inside the painting, since compose cuts exactly this rectangle out of the
    // pixels.
    cx = std::max(0, std::min(pw_ - cw, cx));
    cy = std::max(0, std::min(ph_ - ch, cy));
    crop_ = {cx, cy, cw, ch};
}

void GallopPlate::compose(const gfx::SurfaceView& out, const gfx::Rect& band,
                          std::uint8_t veil_alpha) {
    if (prepared_) {
        // The crop rarely falls on the copy's pixel grid; the scaler weighs
        // the pixels it cuts through by how much of them it covers.
        scaler_.scale(*sampled_, sampled_crop(), out, {VEIL_COLOR, veil_alpha}, band);
        return;
    }
    const gfx::SurfaceView cropped = sampled_->view().sub({crop_.cx, crop_.cy, crop_.cw, crop_.ch});
    if (crop_.cw == out.width() && crop_.ch == out.height()) {
        gfx::blit(cropped, out, 0, 0, band);
        gfx::blend_color(out, VEIL_COLOR, veil_alpha, band);
    } else {
        // The veil is a solid colour, so it is laid over each scaled row while
        // that row is still in cache.
        scaler_.scale(cropped, out, {VEIL_COLOR, veil_alpha}, band);
    }
}

double GallopPlate::advance(double t) {
    double p = std::fmod(t, CYCLE);
    if (p < 0) p += CYCLE;
    if (p >= CYCLE) p -= CYCLE;  // a tiny negative t rounds up to a whole cycle
    const double pulse = 1 + PULSE_DEPTH * std::sin(TWO_PI * STRIDE * t - 0.7);
    const double z_deep = (ZOOM_LO + (ZOOM_HI - ZOOM_LO) * (p / CYCLE)) * pulse;
    if (p < CYCLE - FADE) {
        _view(z_deep, t);
        veil_alpha_ = 0;
        return 0.0;
    }
    const double f = (p - (CYCLE - FADE)) / FADE;
    const double veil = std::sin(std::numbers::pi * f);
    // At f = 0.25 the sine is 0.707 and the alpha 84, while the caller gets 0.707 itself.
    veil_alpha_ = veil > VEIL_VISIBLE
                      ? static_cast<std::uint8_t>(truncate_to_int(VEIL_PEAK_ALPHA * veil))
                      : std::uint8_t{0};
    // The view changes at the veil's peak, p = 33, where the zoom before the pulse drops from
    // 1.2775 to 1.0525.
    if (f < 0.5) {
        _view(z_deep, t);
    } else {
        const double z_fresh =
            (ZOOM_LO + (ZOOM_HI - ZOOM_LO) * ((p - (CYCLE - FADE)) / CYCLE)) * pulse;
        _view(z_fresh, t);
    }
    return veil;
}

void GallopPlate::draw(const gfx::SurfaceView& screen, const gfx::Rect& band) {
    compose(screen, band, veil_alpha_);
}

double GallopPlate::step(const gfx::SurfaceView& screen, double t) {
    const double veil = advance(t);
    draw(screen, screen.bounds());
    return veil;
}

// With cx = 100 and cw = 3728 on a 1920-wide screen, painting column 1964 lands at 1864 * 1920 /
// 3728 = 960. Points outside the crop land off the screen.
ScreenPoint GallopPlate::to_screen(double nx, double ny) const {
    return {(nx * pw_ - crop_.cx) * w_ / crop_.cw, (ny * ph_ - crop_.cy) * h_ / crop_.ch};
}

ScreenPoint GallopPlate::moon_screen() const { return to_screen(MOON_C.x, MOON_C.y); }

}  // namespace ravelmoor
