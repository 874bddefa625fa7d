// The plate camera's whole step (crop, smooth scale, and the veil when it is
// up) on a generated 2560 x 1440 painting, at three screen sizes; and a run
// of frames over paintings of the sizes that ship or have shipped (1920,
// 2560 and 3840 wide), sampled from the copy prepared for the screen and
// from the full painting, side by side.

#include <benchmark/benchmark.h>

#include "bench_plate.h"
#include "camera/gallop_plate.h"
#include "camera/plate_painting.h"
#include "gfx/surface.h"
#include "support/generated_painting.h"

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

// Frames in a row through a whole cycle (the widest and the closest crops,
// the veil), at 30 frames a second as the saver draws them.
void BM_CameraCycle(benchmark::State& state) {
    const int plate_width = static_cast<int>(state.range(0));
    const int width = static_cast<int>(state.range(1));
    const int height = width * 9 / 16;
    const auto sampling = static_cast<ravelmoor::PlateSampling>(state.range(2));
    ravelmoor::GallopPlate camera(
        width, height,
        ravelmoor::PlatePainting::of(
            ravelmoor::testing_support::generated_painting(plate_width, plate_width * 9 / 16)),
        sampling);
    const gfx::Surface screen = gfx::Surface::create(width, height, gfx::PixelFormat::Opaque);
    double t = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(camera.step(screen, t));
        benchmark::ClobberMemory();
        t += 1.0 / 30;
        if (t >= ravelmoor::CYCLE) t = 0.0;
    }
    state.SetLabel(sampling == ravelmoor::PlateSampling::Full ? "full painting" : "prepared copy");
}

void plate_and_screen_sizes(benchmark::internal::Benchmark* benchmark) {
    for (const int plate : {1920, 2560, 3840}) {
        for (const int screen : {1280, 1920, 3840}) {
            for (const auto sampling :
                 {ravelmoor::PlateSampling::Full, ravelmoor::PlateSampling::Prepared}) {
                benchmark->Args({plate, screen, static_cast<int>(sampling)});
            }
        }
    }
    benchmark->ArgNames({"plate", "screen", "full"})->Unit(benchmark::kMicrosecond);
}

void screen_sizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->Args({1280, 720})->Args({1920, 1080})->Args({3840, 2160});
    benchmark->ArgNames({"w", "h"})->Unit(benchmark::kMicrosecond);
}

BENCHMARK_CAPTURE(BM_CameraStep, push_in, T_PUSH_IN)->Apply(screen_sizes);
BENCHMARK_CAPTURE(BM_CameraStep, veiled, T_VEILED)->Apply(screen_sizes);
BENCHMARK_CAPTURE(BM_CameraRun, push_in, T_PUSH_IN)->Apply(screen_sizes);
BENCHMARK_CAPTURE(BM_CameraRun, veiled, T_VEILED)->Apply(screen_sizes);
BENCHMARK(BM_CameraCycle)->Apply(plate_and_screen_sizes);

}  // namespace
