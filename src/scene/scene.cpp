#include "scene/scene.h"

#include "scene/frame_interval.h"

namespace ravelmoor {

Scene::Scene(int w, int h) : w_(w), h_(h), plate_(w, h) {}

void Scene::step(const gfx::SurfaceView& screen, double t) {
    [[maybe_unused]] const double dt = _DT;
    [[maybe_unused]] const double veil = plate_.step(screen, t);
}

}  // namespace ravelmoor
