// The whole frame, Scene::step, starting from a cold cache as it does in the
// running saver: between two frames the display server and the rest of the
// desktop run for 33 ms and push our screen, painting and fog bands out of
// the caches. Between timed frames this benchmark writes one byte in every
// cache line of 64 MB of other memory, with the timer paused
// (PauseTiming/ResumeTiming cost a few hundred nanoseconds, well under 1 % of
// a frame), so each timed frame reads its inputs from main memory. Compare
// with BM_Memcpy and BM_SceneStep of the same run.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "bench_plate.h"
#include "gfx/surface.h"
#include "scene/scene.h"

namespace ravelmoor {
namespace {

constexpr double FRAME_DT = 1.0 / 30;  // seconds per frame, as the saver runs
constexpr double CALM_START = 4.0;     // seconds into the cycle
constexpr double VEIL_START = 32.0;    // two seconds around the veil's peak
constexpr double SPAN = 2.0;
constexpr std::size_t OTHER_BYTES = 64u << 20;
constexpr std::size_t CACHE_LINE = 64;

enum class Veil : std::int64_t { Calm = 0, Up = 1 };

void evict(std::vector<std::uint8_t>& other) {
    for (std::size_t i = 0; i < other.size(); i += CACHE_LINE) ++other[i];
    benchmark::ClobberMemory();
}

// Times frames of a w × h scene from `start` on, composed in bands of
// `band_rows` rows, each from a cold cache.
void run_cold_frames(benchmark::State& state, int w, int h, double start, int band_rows) {
    const auto scene = std::make_unique<Scene>(w, h, bench_support::bench_plate_path());
    gfx::Surface screen = gfx::Surface::create(w, h, gfx::PixelFormat::Opaque);
    std::vector<std::uint8_t> other(OTHER_BYTES, 1);
    DT = FRAME_DT;
    int frame = 0;
    for (auto _ : state) {
        state.PauseTiming();
        evict(other);
        state.ResumeTiming();
        scene->step(screen, start + (frame % static_cast<int>(SPAN / FRAME_DT)) * FRAME_DT,
                    band_rows);
        ++frame;
    }
}

void BM_SceneStepColdCache(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0));
    const int h = static_cast<int>(state.range(1));
    const bool veiled = static_cast<Veil>(state.range(2)) == Veil::Up;
    run_cold_frames(state, w, h, veiled ? VEIL_START : CALM_START, Scene::band_rows(w));
    state.SetLabel(veiled ? "veil up" : "calm");
}

// The calm frame at 1920 × 1080 from a cold cache, composed in bands of a
// given height, the last being one band for the whole screen: how the band
// height was chosen.
void BM_SceneBandsColdCache(benchmark::State& state) {
    run_cold_frames(state, 1920, 1080, CALM_START, static_cast<int>(state.range(0)));
}

BENCHMARK(BM_SceneBandsColdCache)
    ->ArgName("rows")
    ->Arg(8)
    ->Arg(16)
    ->Arg(32)
    ->Arg(64)
    ->Arg(128)
    ->Arg(256)
    ->Arg(1080)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_SceneStepColdCache)
    ->Args({1280, 720, static_cast<std::int64_t>(Veil::Calm)})
    ->Args({1920, 1080, static_cast<std::int64_t>(Veil::Calm)})
    ->Args({1920, 1080, static_cast<std::int64_t>(Veil::Up)})
    ->Args({3840, 2160, static_cast<std::int64_t>(Veil::Calm)})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ravelmoor
