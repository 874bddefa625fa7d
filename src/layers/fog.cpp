#include "layers/fog.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "gfx/alpha_mask.h"
#include "gfx/blit.h"
#include "gfx/pixel_ops.h"
#include "gfx/random.h"
#include "gfx/scale.h"
#include "layers/soft_disc.h"

namespace ravelmoor {

namespace {

// Blob centres lie between these fractions of the band's height.
constexpr double BLOB_TOP = 0.3;
constexpr double BLOB_BOTTOM = 0.98;
// The feather reaches full alpha this far down the band, as a fraction of its height.
constexpr double FEATHER_DEPTH = 0.8;

// One band of the table below: sizes as fractions of the screen height h,
// speeds as fractions of the screen width w per second.
struct BandLayout {
    double height;  // band_h = int(h · height)
    int density;    // blobs
    std::uint32_t seed;
    double rmin;   // of h
    double rmax;   // of h
    double alpha;  // peak alpha of the blobs' discs
    double top;    // top = int(h · top)
    double speed;  // of w, pixels per second; negative drifts rightward
};

constexpr BandLayout MOON_MIST{0.34, 34, 7, 0.02, 0.06, 16, 0.01, 0.02};
constexpr BandLayout SHEAR{0.22, 20, 23, 0.015, 0.045, 10, 0.3, -0.008};
constexpr BandLayout MID{0.4, 52, 41, 0.03, 0.085, 26, 0.44, 0.034};
constexpr BandLayout ROAD{0.44, 60, 67, 0.04, 0.11, 32, 0.58, 0.052};
constexpr BandLayout FRONT{0.3, 66, 91, 0.035, 0.095, 30, 0.74, 0.075};

// The feather's alpha for row yy of a band band_h rows high.
std::uint8_t feather_alpha(int yy, int band_h) {
    const double ramp = std::min(1.0, yy / (band_h * FEATHER_DEPTH));
    return static_cast<std::uint8_t>(static_cast<int>(255 * ramp));
}

struct DiscRun {
    int first;
    int end;
    std::uint8_t alpha;
};

FogBank make_bank(const BandLayout& band, int w, int h) {
    const int band_h = static_cast<int>(h * band.height);
    return FogBank(build_fog(w, band_h, band.density, band.seed, h * band.rmin, h * band.rmax,
                             band.alpha, FOG_TINT),
                   w, static_cast<int>(h * band.top), w * band.speed);
}

}  // namespace

// The band's alpha: each blob's disc laid over a mask of one byte per pixel
// by the alpha union, then the feather's multiply.
gfx::Sprite build_fog(int w, int band_h, int density, std::uint32_t seed, double rmin, double rmax,
                      double alpha, gfx::Rgb tint) {
    gfx::AlphaMask levels = gfx::AlphaMask::empty(w, band_h, tint);
    gfx::Random rng(seed);
    std::vector<DiscRun> runs;
    for (int blob = 0; blob < density; ++blob) {
        const int r = static_cast<int>(rng.uniform(rmin, rmax));
        // United run by run, as the disc's sprite would be, without making one.
        const SoftDiscRings disc(r, alpha);
        const double x = rng.uniform(-r, w);
        const double y = rng.uniform(band_h * BLOB_TOP, band_h * BLOB_BOTTOM);
        // A copy a band's width to either side carries a blob that hangs over one
        // side edge on at the other, so the band wraps with period w.
        const std::array<int, 3> lefts{gfx::to_pixel(x - w - r), gfx::to_pixel(x - r),
                                       gfx::to_pixel(x + w - r)};
        const int top = gfx::to_pixel(y - r);
        // The disc is the same upside down: each run list serves two rows.
        for (int row = 0; row < disc.side() / 2; ++row) {
            runs.clear();
            disc.row(row, [&](int first, int end, std::uint8_t run_alpha) {
                runs.push_back({first, end, run_alpha});
            });
            for (const int disc_row : {row, disc.side() - 1 - row}) {
                // The union rounds, so its order matters where copies overlap
                // on a band narrower than a disc: copy by copy, as the sprites were.
                for (const int left : lefts) {
                    for (const DiscRun& run : runs) {
                        levels.unite_run(top + disc_row, left + run.first, left + run.end,
                                         run.alpha);
                    }
                }
            }
        }
    }
    for (int yy = 0; yy < band_h; ++yy) {
        const auto kept = feather_alpha(yy, band_h);
        if (kept != 255) levels.fade_row(yy, kept);
    }
    return gfx::Sprite(std::move(levels));
}

FogBank::FogBank(gfx::Sprite layer, int w, int top, double speed)
    : layer_(std::move(layer)), w_(w), top_(top), speed_(speed) {}

void FogBank::step(const gfx::SurfaceView& screen, double dt, double mult) {
    advance(dt, mult);
    draw(screen, screen.bounds());
}

void FogBank::advance(double dt, double mult) {
    // A band of no width has no wrap period and nothing to draw.
    if (w_ <= 0) return;
    const double period = w_;
    off_ = std::fmod(off_ + dt * speed_ * mult, period);
    if (off_ < 0) off_ += period;
    // A remainder a hair below 0 rounds to exactly w when w is added; that is 0 again.
    if (off_ >= period) off_ = 0.0;
}

void FogBank::draw(const gfx::SurfaceView& screen, const gfx::Rect& band_rows) const {
    if (w_ <= 0) return;
    const int o = static_cast<int>(off_);
    gfx::blit(layer_, layer_.alpha(), screen, -o, top_, band_rows);
    gfx::blit(layer_, layer_.alpha(), screen, -o + w_, top_, band_rows);
}

Fog::Fog(int w, int h) {
    back_.push_back(make_bank(MOON_MIST, w, h));
    back_.push_back(make_bank(SHEAR, w, h));
    front_.push_back(make_bank(MID, w, h));
    front_.push_back(make_bank(ROAD, w, h));
    front_.push_back(make_bank(FRONT, w, h));
}

void Fog::step_back(const gfx::SurfaceView& screen, double dt, double mult) {
    advance_back(dt, mult);
    draw_back(screen, screen.bounds());
}

void Fog::step_front(const gfx::SurfaceView& screen, double dt, double mult) {
    advance_front(dt, mult);
    draw_front(screen, screen.bounds());
}

void Fog::advance_back(double dt, double mult) {
    for (FogBank& bank : back_) bank.advance(dt, mult);
}

void Fog::advance_front(double dt, double mult) {
    for (FogBank& bank : front_) bank.advance(dt, mult);
}

void Fog::draw_back(const gfx::SurfaceView& screen, const gfx::Rect& band) const {
    for (const FogBank& bank : back_) bank.draw(screen, band);
}

void Fog::draw_front(const gfx::SurfaceView& screen, const gfx::Rect& band) const {
    for (const FogBank& bank : front_) bank.draw(screen, band);
}

}  // namespace ravelmoor
