// One benchmark per layer's per-frame step, at 1920 × 1080 and 3840 × 2160,
// over a screen holding the camera's view. The particle layers are run for a
// few seconds first so they are measured at their steady population.

#include <benchmark/benchmark.h>

#include "bench_plate.h"
#include "camera/gallop_plate.h"
#include "gfx/surface.h"
#include "layers/ember_leaves.h"
#include "layers/fog.h"
#include "layers/hoof_dust.h"
#include "layers/lantern_glow.h"
#include "layers/moon_shimmer.h"
#include "layers/sparks.h"

namespace ravelmoor {
namespace {

constexpr double FRAME_DT = 1.0 / 60;   // seconds per frame
constexpr double START = 4.0;           // seconds: a calm moment of the cycle
// 180 frames of FRAME_DT make 3 s; the 60 here is the frame rate written out again, so a change to
// FRAME_DT alters the warm-up time unless this follows.
constexpr int WARM_UP_FRAMES = 3 * 60;  // longer than any particle's life

// What a layer needs before it can be timed: a screen with the plate already drawn on it, and the
// plate itself for the layers that take it.
struct Stage {
    Stage(int w, int h)
        : screen(gfx::Surface::create(w, h, gfx::PixelFormat::Opaque)),
          plate(w, h, bench_support::bench_plate_path()) {
        // Stepped once and outside any timed loop, so the camera's cost stays out of the results.
        // The plate then stays at START while a benchmark's own t moves on, and each timed frame
        // draws over the last one's output.
        plate.step(screen, START);
    }
    gfx::Surface screen;
    GallopPlate plate;
};

int width_of(const benchmark::State& state) { return static_cast<int>(state.range(0)); }
int height_of(const benchmark::State& state) { return static_cast<int>(state.range(1)); }

void BM_MoonShimmer(benchmark::State& state) {
    Stage stage(width_of(state), height_of(state));
    MoonShimmer moon(width_of(state), height_of(state));
    // Runs on without wrapping, so the iteration count decides how much of the cycle is covered:
    // 600 iterations go from 4 s to 14 s.
    double t = START;
    for (auto _ : state) {
        moon.step(stage.screen, t, stage.plate);
        t += FRAME_DT;
    }
}

void BM_FogBack(benchmark::State& state) {
    Stage stage(width_of(state), height_of(state));
    Fog fog(width_of(state), height_of(state));
    for (auto _ : state) fog.step_back(stage.screen, FRAME_DT, 1.0);
}

void BM_FogFront(benchmark::State& state) {
    Stage stage(width_of(state), height_of(state));
    Fog fog(width_of(state), height_of(state));
    // Uses its own Fog, so the back step's timing and state do not mix with this one.
    for (auto _ : state) fog.step_front(stage.screen, FRAME_DT, 1.0);
}

void BM_HoofDust(benchmark::State& state) {
    Stage stage(width_of(state), height_of(state));
    HoofDust dust(width_of(state), height_of(state));
    // Runs before the state loop, where timing starts, so these frames are not counted.
    for (int frame = 0; frame < WARM_UP_FRAMES; ++frame) {
        dust.step(stage.screen, FRAME_DT, stage.plate, 0.0);
    }
    for (auto _ : state) dust.step(stage.screen, FRAME_DT, stage.plate, 0.0);
    // Read after the last timed frame, to show what population the time belongs to.
    state.counters["motes"] = static_cast<double>(dust.parts().size());
}

void BM_EmberLeaves(benchmark::State& state) {
    Stage stage(width_of(state), height_of(state));
    EmberLeaves leaves(width_of(state), height_of(state));
    double t = START;
    for (auto _ : state) {
        leaves.step(stage.screen, t, FRAME_DT);
        t += FRAME_DT;
    }
}

void BM_LanternGlow(benchmark::State& state) {
    Stage stage(width_of(state), height_of(state));
    LanternGlow glow(width_of(state), height_of(state));
    double t = START;
    for (auto _ : state) {
        // The step's result is not used here; this keeps the compiler from discarding the work
        // behind it.
        benchmark::DoNotOptimize(glow.step(stage.screen, t, stage.plate));
        t += FRAME_DT;
    }
}

void BM_Sparks(benchmark::State& state) {
    Stage stage(width_of(state), height_of(state));
    Sparks sparks(width_of(state), height_of(state));
    double t = START;
    for (int frame = 0; frame < WARM_UP_FRAMES; ++frame) {
        sparks.step(stage.screen, FRAME_DT, t, stage.plate, 0.8);
        // The warm-up moves t as well, so timing starts near 7 s with no jump back.
        t += FRAME_DT;
    }
    for (auto _ : state) {
        sparks.step(stage.screen, FRAME_DT, t, stage.plate, 0.8);
        t += FRAME_DT;
    }
    state.counters["sparks"] = static_cast<double>(sparks.parts().size());
}

// The two arguments reach width_of and height_of as range(0) and range(1), in that order.
void screens(benchmark::internal::Benchmark* benchmark) {
    benchmark->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_MoonShimmer)->Apply(screens);
BENCHMARK(BM_FogBack)->Apply(screens);
BENCHMARK(BM_FogFront)->Apply(screens);
BENCHMARK(BM_HoofDust)->Apply(screens);
BENCHMARK(BM_EmberLeaves)->Apply(screens);
BENCHMARK(BM_LanternGlow)->Apply(screens);
BENCHMARK(BM_Sparks)->Apply(screens);

}  // namespace
}  // namespace ravelmoor
