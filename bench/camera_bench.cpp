// The plate camera's whole step (crop, smooth scale, and the veil when it is
// up) on a generated 2560 x 1440 painting, at three screen sizes.

#include <benchmark/benchmark.h>

#include "bench_plate.h"
#include "camera/gallop_plate.h"
#include "gfx/surface.h"

namespace {

constexpr double T_PUSH_IN = 10.0;             // seconds: zoom about 1.105, no veil
constexpr double T_VEILED = 31.5;              // seconds: deep view under a veil of alpha 84
constexpr double FRAME_INTERVAL = 1.0 / 60.0;  // seconds
constexpr double RUN_LENGTH = 2.0;             // seconds of frames before starting over

void BM_CameraStep(benchmark::State& state, double t) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    ravelmoor::GallopPlate camera(width, height, ravelmoor::bench_support::bench_plate_path());
    const gfx::Surface screen = gfx::Surface::create(width, height, gfx::PixelFormat::Opaque);
    for (auto _ : state) {
        benchmark::DoNotOptimize(camera.step(screen, t));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0) * state.range(1) * 4);
}

// Frames in a row from `t` on, as the screensaver draws them: the zoom and so
// the crop size change nearly every frame, so the scaler's tables are rebuilt.
void BM_CameraRun(benchmark::State& state, double t) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    ravelmoor::GallopPlate camera(width, height, ravelmoor::bench_support::bench_plate_path());
    const gfx::Surface screen = gfx::Surface::create(width, height, gfx::PixelFormat::Opaque);
    double elapsed = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(camera.step(screen, t + elapsed));
        benchmark::ClobberMemory();
        elapsed += FRAME_INTERVAL;
        if (elapsed >= RUN_LENGTH) elapsed = 0.0;
    }
    state.SetBytesProcessed(state.iterations() * state.range(0) * state.range(1) * 4);
}

void screen_sizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->Args({1280, 720})->Args({1920, 1080})->Args({3840, 2160});
    benchmark->ArgNames({"w", "h"})->Unit(benchmark::kMicrosecond);
}

BENCHMARK_CAPTURE(BM_CameraStep, push_in, T_PUSH_IN)->Apply(screen_sizes);
BENCHMARK_CAPTURE(BM_CameraStep, veiled, T_VEILED)->Apply(screen_sizes);
BENCHMARK_CAPTURE(BM_CameraRun, push_in, T_PUSH_IN)->Apply(screen_sizes);
BENCHMARK_CAPTURE(BM_CameraRun, veiled, T_VEILED)->Apply(screen_sizes);

}  // namespace
