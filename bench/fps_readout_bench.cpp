// What "--fps" adds to a frame: the readout drawn over a finished screen,
// at the saver's screen sizes.

#include <benchmark/benchmark.h>

#include "app/fps_readout.h"
#include "gfx/surface.h"

namespace {

void BM_FpsReadoutDraw(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0));
    const int h = static_cast<int>(state.range(1));
    const gfx::Surface screen = gfx::Surface::create(w, h, gfx::PixelFormat::Opaque);
    screen.fill(gfx::Rgb{120, 130, 140});
    ravelmoor::FpsReadout readout(0.0, 0.0);
    for (int frame = 1; frame <= 30; ++frame) readout.count_frame(frame / 29.8, frame * 0.004);
    for (auto _ : state) {
        readout.draw(screen);
        benchmark::DoNotOptimize(screen.row(h - 1));
    }
}
BENCHMARK(BM_FpsReadoutDraw)->Args({1280, 720})->Args({1920, 1080})->Args({3840, 2160});

}  // namespace
