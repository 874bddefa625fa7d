// The whole frame, Scene::step, at three screen sizes, calm and under the
// fog-burst veil. Compare with BM_Memcpy (the floor any frame pays to touch
// every pixel once) and BM_CameraRun (the camera alone) of the same run.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>

#include "bench_plate.h"
#include "gfx/surface.h"
#include "scene/scene.h"

namespace ravelmoor {
namespace {

constexpr double FRAME_DT = 1.0 / 60;  // seconds per frame, as the capture runs
// Calm frames run from 4 s into the cycle; veiled ones loop over the two
// seconds around the veil's peak at 33 s (strength 0.87 to 1).
constexpr double CALM_START = 4.0;
constexpr double CALM_SPAN = 24.0;
constexpr double VEIL_START = 32.0;
constexpr double VEIL_SPAN = 2.0;

enum class Veil : std::int64_t { Calm = 0, Up = 1 };

// Scenes are costly to build at 4K (every fog band and sprite), so each size
// is built once per run.
Scene& scene_for(int w, int h) {
    static std::map<std::pair<int, int>, std::unique_ptr<Scene>> scenes;
    auto& scene = scenes[{w, h}];
    if (!scene) scene = std::make_unique<Scene>(w, h, bench_support::bench_plate_path());
    return *scene;
}

void BM_SceneStep(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0));
    const int h = static_cast<int>(state.range(1));
    const bool veiled = static_cast<Veil>(state.range(2)) == Veil::Up;
    const double start = veiled ? VEIL_START : CALM_START;
    const double span = veiled ? VEIL_SPAN : CALM_SPAN;
    Scene& scene = scene_for(w, h);
    gfx::Surface screen = gfx::Surface::create(w, h, gfx::PixelFormat::Opaque);
    DT = FRAME_DT;
    int frame = 0;
    for (auto _ : state) {
        scene.step(screen, start + std::fmod(frame * FRAME_DT, span));
        ++frame;
    }
    state.SetLabel(veiled ? "veil up" : "calm");
}

void scene_sizes(benchmark::internal::Benchmark* benchmark) {
    for (const auto& [w, h] :
         {std::pair{1280, 720}, std::pair{1920, 1080}, std::pair{3840, 2160}}) {
        benchmark->Args({w, h, static_cast<std::int64_t>(Veil::Calm)});
        benchmark->Args({w, h, static_cast<std::int64_t>(Veil::Up)});
    }
    benchmark->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_SceneStep)->Apply(scene_sizes);

}  // namespace
}  // namespace ravelmoor
