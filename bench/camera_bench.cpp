// The plate camera's whole step (crop, smooth scale, and the veil when it is
// up) on a generated 2560 x 1440 painting, at three screen sizes.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "gfx/image_io.h"
#include "gfx/random.h"
#include "gfx/surface.h"
#include "scene/gallop_plate.h"

namespace {

constexpr int PAINTING_WIDTH = 2560;  // pixels
constexpr int PAINTING_HEIGHT = 1440;
constexpr double T_PUSH_IN = 10.0;             // seconds: zoom about 1.105, no veil
constexpr double T_VEILED = 31.5;              // seconds: deep view under a veil of alpha 84
constexpr double FRAME_INTERVAL = 1.0 / 60.0;  // seconds
constexpr double RUN_LENGTH = 2.0;             // seconds of frames before starting over

// A painting written to a private temporary directory, removed afterwards.
class TemporaryPainting {
  public:
    TemporaryPainting() {
        directory_ = std::filesystem::temp_directory_path() /
                     ("ravelmoor_camera_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(directory_);
        gfx::Surface painting =
            gfx::Surface::create(PAINTING_WIDTH, PAINTING_HEIGHT, gfx::PixelFormat::Opaque);
        gfx::Random random(3);
        for (int y = 0; y < PAINTING_HEIGHT; ++y) {
            for (int x = 0; x < PAINTING_WIDTH; ++x) {
                painting.set_pixel(x, y,
                                   {static_cast<std::uint8_t>(x * 255 / PAINTING_WIDTH),
                                    static_cast<std::uint8_t>(random.randrange(64)),
                                    static_cast<std::uint8_t>(y * 255 / PAINTING_HEIGHT), 255});
            }
        }
        gfx::save_png(painting, path());
    }
    ~TemporaryPainting() {
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }
    TemporaryPainting(const TemporaryPainting&) = delete;
    TemporaryPainting& operator=(const TemporaryPainting&) = delete;

    std::filesystem::path path() const { return directory_ / "plate.png"; }

  private:
    std::filesystem::path directory_;
};

void BM_CameraStep(benchmark::State& state, double t) {
    const TemporaryPainting painting;
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    ravelmoor::GallopPlate camera(width, height, painting.path());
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
    const TemporaryPainting painting;
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    ravelmoor::GallopPlate camera(width, height, painting.path());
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
