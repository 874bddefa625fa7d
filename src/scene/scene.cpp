#include "scene/scene.h"

#include "camera/frame_interval.h"

namespace ravelmoor {

namespace {

// The fog streams up to this much faster, as a fraction, at the veil's peak.
constexpr double VEIL_FOG_BOOST = 0.8;

}  // namespace

Scene::Scene(int w, int h) : Scene(w, h, GallopPlate(w, h)) {}

Scene::Scene(int w, int h, const std::filesystem::path& plate_path)
    : Scene(w, h, GallopPlate(w, h, plate_path)) {}

Scene::Scene(int w, int h, GallopPlate plate)
    : plate_(std::move(plate)),
      moon_(w, h),
      fog_(w, h),
      dust_(w, h),
      leaves_(w, h),
      glow_(w, h),
      sparks_(w, h) {}

void Scene::step(const gfx::SurfaceView& screen, double t) {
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

}  // namespace ravelmoor
