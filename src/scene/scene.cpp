#include "scene/scene.h"

#include <algorithm>

namespace ravelmoor {

namespace {

// The fog streams up to this much faster, as a fraction, at the veil's peak.
constexpr double VEIL_FOG_BOOST = 0.8;

// The screen's share of a band, in bytes. A band's pixels stay in the L2
// cache beside what its layers read: the painting's rows behind it, the fog
// bands' rows and the sprites. At 1920 pixels wide from a cold cache
// (BM_SceneBandsColdCache) bands of 16 to 256 rows all ran about 10 % faster
// than one band for the whole screen, with no clear winner among them; 32
// rows (240 KB) sits well inside the smaller L2 caches of other machines.
constexpr int BAND_BYTES = 32 * 1920 * 4;

}  // namespace

Scene::Scene(int w, int h, const std::filesystem::path& plate_path)
    : Scene(w, h, GallopPlate(w, h, plate_path)) {}

Scene::Scene(int w, int h, PlatePainting& painting) : Scene(w, h, GallopPlate(w, h, painting)) {}

Scene::Scene(int w, int h, PlatePainting&& painting)
    : Scene(w, h, GallopPlate(w, h, std::move(painting))) {}

Scene::Scene(int w, int h, GallopPlate plate)
    : plate_(std::move(plate)),
      moon_(w, h),
      fog_(w, h),
      dust_(w, h),
      leaves_(w, h),
      glow_(w, h),
      sparks_(w, h) {}

int Scene::band_rows(int w) { return std::max(1, BAND_BYTES / std::max(1, 4 * w)); }

void Scene::step(const gfx::SurfaceView& screen, double t) {
    step(screen, t, band_rows(screen.width()));
}

void Scene::step(const gfx::SurfaceView& screen, double t, int band_rows) {
    const int h = screen.height();
    if (band_rows >= h) {
        step_whole(screen, t);
        return;
    }
    advance(t);
    const int rows = std::max(1, band_rows);
    for (int top = 0; top < h; top += std::min(rows, h - top)) {
        draw(screen, {0, top, screen.width(), std::min(rows, h - top)});
    }
}

void Scene::step_whole(const gfx::SurfaceView& screen, double t) {
    const double dt = DT;
    const double veil = plate_.step(screen, t);
    moon_.step(screen, t, plate_);
    const double mult = 1.0 + VEIL_FOG_BOOST * veil;
    fog_.step_back(screen, dt, mult);
    fog_.step_front(screen, dt, mult);
    dust_.step(screen, dt, plate_, veil);
    leaves_.step(screen, t, dt);
    const double flick = glow_.step(screen, t, plate_);
    sparks_.step(screen, dt, t, plate_, flick);
}

void Scene::advance(double t) {
    const double dt = DT;
    const double veil = plate_.advance(t);
    moon_.advance(t, plate_);
    const double mult = 1.0 + VEIL_FOG_BOOST * veil;
    fog_.advance_back(dt, mult);
    fog_.advance_front(dt, mult);
    dust_.advance(dt, plate_, veil);
    leaves_.advance(t, dt);
    const double flick = glow_.advance(t, plate_);
    sparks_.advance(dt, t, plate_, flick);
}

void Scene::draw(const gfx::SurfaceView& screen, const gfx::Rect& band) {
    plate_.draw(screen, band);
    moon_.draw(screen, band);
    fog_.draw_back(screen, band);
    fog_.draw_front(screen, band);
    dust_.draw(screen, band);
    leaves_.draw(screen, band);
    glow_.draw(screen, band);
    sparks_.draw(screen, band);
}

}  // namespace ravelmoor
