#include "layers/hoof_dust.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "camera/plate_anchors.h"
#include "gfx/blit.h"
#include "gfx/scale.h"
#include "layers/scale_unit.h"
#include "layers/soft_disc.h"

namespace ravelmoor {

namespace {

constexpr std::uint32_t SEED = 53;
constexpr double BASE_RATE = 26.0;   // motes per second without the veil
constexpr double SURGE_BOOST = 0.9;  // extra rate, as a fraction, at full veil
constexpr std::array<int, 5> MOTE_RADII{6, 10, 16, 24, 34};  // pixels, not scaled by u
constexpr gfx::Rgb MOTE_COLOR{158, 152, 148};
constexpr double MOTE_PEAK_ALPHA = 90.0;
constexpr double MAX_ALPHA = 36.0;         // surface alpha at mid-life
constexpr double GROWTH = 1.6;             // extra size, as a fraction, at the end of a life
constexpr double GROWTH_THRESHOLD = 0.05;  // below it the sprite is drawn unscaled
constexpr int MIN_SIDE = 2;                // pixels

}  // namespace

HoofDust::HoofDust(int w, int h) : w_(w), h_(h), u_(scale_unit(w)), rng_(SEED) {
    for (std::size_t i = 0; i < MOTE_RADII.size(); ++i) {
        sprites_[i] = soft_disc(MOTE_RADII[i], MOTE_COLOR, MOTE_PEAK_ALPHA);
    }
}

int HoofDust::mote_alpha(double k) {
    return static_cast<int>(MAX_ALPHA * std::sin(std::numbers::pi * std::min(1.0, k)));
}

int HoofDust::grown_side(int side, double k) {
    const double g = 1 + GROWTH * k;
    if (std::abs(g - 1) <= GROWTH_THRESHOLD) return side;
    return std::max(MIN_SIDE, static_cast<int>(side * g));
}

DustMote HoofDust::_born(const GallopPlate& plate) {
    // Seven draws per birth, in this order.
    const PlatePoint hoof = HOOVES[static_cast<std::size_t>(rng_.randrange(2))];
    const ScreenPoint at = plate.to_screen(hoof.x, hoof.y);
    DustMote mote{};
    mote.x = at.x + rng_.uniform(-14, 14) * u_;
    mote.y = at.y + rng_.uniform(-4, 6) * u_;
    mote.vx = -(0.03 + 0.06 * rng_.random()) * w_;
    mote.vy = -(0.004 + 0.016 * rng_.random()) * h_;
    mote.life = rng_.uniform(1.2, 2.4);
    mote.si = static_cast<int>(rng_.randrange(5));
    mote.age = 0.0;
    return mote;
}

const gfx::Surface& HoofDust::_scaled(int si, int side) {
    const gfx::Surface& sprite = sprites_[si];
    auto& copies = scaled_[si];
    const auto index = static_cast<std::size_t>(side - sprite.width());
    if (index >= copies.size()) copies.resize(index + 1);
    if (copies[index].width() == 0) {
        copies[index] = gfx::scale(sprite.view(), side, side, gfx::ScaleFilter::Smooth);
    }
    return copies[index];
}

void HoofDust::step(const gfx::SurfaceView& screen, double dt, const GallopPlate& plate,
                    double surge) {
    advance(dt, plate, surge);
    draw(screen, screen.bounds());
}

void HoofDust::advance(double dt, const GallopPlate& plate, double surge) {
    stamps_.clear();
    parts_.emit(dt * BASE_RATE * (1 + SURGE_BOOST * surge), [&] { return _born(plate); });
    parts_.age(dt, [&](DustMote& mote) {
        mote.x += mote.vx * dt;
        mote.y += mote.vy * dt;
        const double k = mote.age / mote.life;
        const auto alpha = static_cast<std::uint8_t>(mote_alpha(k));
        const gfx::Surface& sprite = sprites_[mote.si];
        const int side = grown_side(sprite.width(), k);
        // The scale of a sprite to a side is the same every time, and the
        // frame's alpha rides on the view: no per-mote copy is needed. A view
        // shares the pixels, which stay put when the cache of copies grows.
        const gfx::Surface& drawn = side == sprite.width() ? sprite : _scaled(mote.si, side);
        stamps_.push_back({drawn.view().with_alpha(alpha), mote.x, mote.y});
    });
}

void HoofDust::draw(const gfx::SurfaceView& screen, const gfx::Rect& band) const {
    for (const Stamp& stamp : stamps_) {
        gfx::blit_centred(stamp.sprite, screen, stamp.x, stamp.y, band);
    }
}

}  // namespace ravelmoor
