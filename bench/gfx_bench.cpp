// The drawing layer's kernels at three screen sizes, beside the floors they
// are judged against (one screen-sized memcpy, one read-modify-write pass) and
// beside SDL's own software blitters on the very same pixels.

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "gfx/blit.h"
#include "gfx/draw.h"
#include "gfx/random.h"
#include "gfx/scale.h"
#include "gfx/sharpen.h"
#include "gfx/surface.h"

namespace {

// pixels: a painting of the plate's proportions, smaller than the installed one
constexpr int PAINTING_WIDTH = 2560;
constexpr int PAINTING_HEIGHT = 1440;
constexpr double ZOOM_WIDE = 1.03;  // the camera's widest and deepest zooms
constexpr double ZOOM_DEEP = 1.3;
constexpr int SPARSE_DISC_RADIUS = 6;     // pixels
constexpr double SPARSE_COVERAGE = 0.03;  // of the screen's area
constexpr std::uint8_t VEIL_ALPHA = 84;   // the veil a quarter into the fog burst
constexpr gfx::Rgb VEIL_COLOR{198, 208, 222};
constexpr gfx::Veil NO_VEIL{VEIL_COLOR, 0};
constexpr gfx::Veil VEILED{VEIL_COLOR, VEIL_ALPHA};

struct SdlSurfaceDeleter {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using SdlSurface = std::unique_ptr<SDL_Surface, SdlSurfaceDeleter>;

// An SDL surface over our pixels: no copy, so both blitters see the same bytes.
SdlSurface sdl_over(const gfx::SurfaceView& view) {
    const Uint32 format = view.has_alpha() ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_RGB888;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        view.row(0), view.width(), view.height(), 32,
        static_cast<int>(view.pitch() * sizeof(std::uint32_t)), format);
    if (surface == nullptr) throw std::runtime_error(SDL_GetError());
    return SdlSurface(surface);
}

gfx::Surface painting_like(int width, int height) {
    gfx::Surface surface = gfx::Surface::create(width, height, gfx::PixelFormat::Opaque);
    gfx::Random random(5);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            surface.set_pixel(x, y,
                              {static_cast<std::uint8_t>(x * 255 / width),
                               static_cast<std::uint8_t>(y * 255 / height),
                               static_cast<std::uint8_t>(random.randrange(256)), 255});
        }
    }
    return surface;
}

// Alpha in every pixel, varying like a fog band's.
gfx::Surface dense_overlay(int width, int height) {
    gfx::Surface surface = gfx::Surface::create(width, height, gfx::PixelFormat::Alpha);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            surface.set_pixel(
                x, y, {200, 210, 220, static_cast<std::uint8_t>(30 + (x * 7 + y * 3) % 190)});
        }
    }
    return surface;
}

// Mostly clear, with small discs here and there, like leaves and sparks.
gfx::Surface sparse_overlay(int width, int height) {
    gfx::Surface surface = gfx::Surface::create(width, height, gfx::PixelFormat::Alpha);
    gfx::Random random(9);
    const double disc_area = 3.14159 * SPARSE_DISC_RADIUS * SPARSE_DISC_RADIUS;
    const auto discs = static_cast<int>(width * height * SPARSE_COVERAGE / disc_area);
    for (int i = 0; i < discs; ++i) {
        gfx::write_circle(surface, random.uniform(0, width), random.uniform(0, height),
                          SPARSE_DISC_RADIUS,
                          {255, 190, 90, static_cast<std::uint8_t>(random.randint(60, 255))});
    }
    return surface;
}

int screen_width(const benchmark::State& state) { return static_cast<int>(state.range(0)); }
int screen_height(const benchmark::State& state) { return static_cast<int>(state.range(1)); }

void set_screen_bytes(benchmark::State& state) {
    state.SetBytesProcessed(state.iterations() * state.range(0) * state.range(1) * 4);
}

void BM_Memcpy(benchmark::State& state) {
    const gfx::Surface from = painting_like(screen_width(state), screen_height(state));
    const gfx::Surface to = gfx::Surface::create(from.width(), from.height(), from.format());
    const auto bytes = static_cast<std::size_t>(from.pitch() * from.height()) * 4;
    for (auto _ : state) {
        std::memcpy(to.row(0), from.row(0), bytes);
        benchmark::ClobberMemory();
    }
    set_screen_bytes(state);
}

// The floor of any blend: read both surfaces, write one.
void BM_ReadModifyWrite(benchmark::State& state) {
    const gfx::Surface from = painting_like(screen_width(state), screen_height(state));
    const gfx::Surface to = gfx::Surface::create(from.width(), from.height(), from.format());
    const std::ptrdiff_t words = from.pitch() * from.height();
    for (auto _ : state) {
        const std::uint32_t* source = from.row(0);
        std::uint32_t* destination = to.row(0);
        for (std::ptrdiff_t i = 0; i < words; ++i) destination[i] ^= source[i];
        benchmark::ClobberMemory();
    }
    set_screen_bytes(state);
}

enum class Overlay { Dense, Sparse };

gfx::Surface overlay(Overlay kind, int width, int height) {
    return kind == Overlay::Dense ? dense_overlay(width, height) : sparse_overlay(width, height);
}

void BM_BlendBlit(benchmark::State& state, Overlay kind) {
    const gfx::Surface source = overlay(kind, screen_width(state), screen_height(state));
    const gfx::Surface screen = painting_like(source.width(), source.height());
    for (auto _ : state) {
        gfx::blit(source, screen, 0, 0);
        benchmark::ClobberMemory();
    }
    set_screen_bytes(state);
}

void BM_SdlBlendBlit(benchmark::State& state, Overlay kind) {
    const gfx::Surface source = overlay(kind, screen_width(state), screen_height(state));
    const gfx::Surface screen = painting_like(source.width(), source.height());
    const SdlSurface sdl_source = sdl_over(source);
    const SdlSurface sdl_screen = sdl_over(screen);
    SDL_SetSurfaceBlendMode(sdl_source.get(), SDL_BLENDMODE_BLEND);
    for (auto _ : state) {
        SDL_BlitSurface(sdl_source.get(), nullptr, sdl_screen.get(), nullptr);
        benchmark::ClobberMemory();
    }
    set_screen_bytes(state);
}

// The veil as the camera lays it when its crop is the screen's size: one
// solid colour blended over the screen, with no source to read.
void BM_VeilBlend(benchmark::State& state) {
    const gfx::Surface screen = painting_like(screen_width(state), screen_height(state));
    for (auto _ : state) {
        gfx::blend_color(screen, VEIL_COLOR, VEIL_ALPHA);
        benchmark::ClobberMemory();
    }
    set_screen_bytes(state);
}

// SDL has no solid-colour blend into a surface, so it blits a screen-sized
// surface filled with the veil's colour.
void BM_SdlVeilBlit(benchmark::State& state) {
    gfx::Surface veil =
        gfx::Surface::create(screen_width(state), screen_height(state), gfx::PixelFormat::Opaque);
    veil.fill(VEIL_COLOR);
    const gfx::Surface screen = painting_like(veil.width(), veil.height());
    const SdlSurface sdl_veil = sdl_over(veil);
    const SdlSurface sdl_screen = sdl_over(screen);
    SDL_SetSurfaceBlendMode(sdl_veil.get(), SDL_BLENDMODE_BLEND);
    SDL_SetSurfaceAlphaMod(sdl_veil.get(), VEIL_ALPHA);
    for (auto _ : state) {
        SDL_BlitSurface(sdl_veil.get(), nullptr, sdl_screen.get(), nullptr);
        benchmark::ClobberMemory();
    }
    set_screen_bytes(state);
}

// The camera's crop of a 2560 x 1440 painting at `zoom`: the same for every
// screen size, since the cover scale cancels out.
gfx::Rect camera_crop(double zoom) {
    const auto width = static_cast<int>(PAINTING_WIDTH / zoom);
    const auto height = static_cast<int>(PAINTING_HEIGHT / zoom);
    return {(PAINTING_WIDTH - width) / 2, (PAINTING_HEIGHT - height) / 2, width, height};
}

void BM_SmoothScale(benchmark::State& state, double zoom, gfx::Veil veil) {
    const gfx::Surface painting = painting_like(PAINTING_WIDTH, PAINTING_HEIGHT);
    const gfx::Surface screen =
        gfx::Surface::create(screen_width(state), screen_height(state), gfx::PixelFormat::Opaque);
    const gfx::SurfaceView crop = painting.view().sub(camera_crop(zoom));
    gfx::Scaler scaler;
    for (auto _ : state) {
        scaler.scale(crop, screen, veil);
        benchmark::ClobberMemory();
    }
    set_screen_bytes(state);
}

// The plain entry point, which builds its tables and scratch on every call.
void BM_SmoothScaleInto(benchmark::State& state, double zoom) {
    const gfx::Surface painting = painting_like(PAINTING_WIDTH, PAINTING_HEIGHT);
    const gfx::Surface screen =
        gfx::Surface::create(screen_width(state), screen_height(state), gfx::PixelFormat::Opaque);
    const gfx::SurfaceView crop = painting.view().sub(camera_crop(zoom));
    for (auto _ : state) {
        gfx::scale_into(crop, screen, gfx::ScaleFilter::Smooth);
        benchmark::ClobberMemory();
    }
    set_screen_bytes(state);
}

void BM_SdlSoftStretchLinear(benchmark::State& state, double zoom) {
    const gfx::Surface painting = painting_like(PAINTING_WIDTH, PAINTING_HEIGHT);
    const gfx::Surface screen =
        gfx::Surface::create(screen_width(state), screen_height(state), gfx::PixelFormat::Opaque);
    const SdlSurface sdl_crop = sdl_over(painting.view().sub(camera_crop(zoom)));
    const SdlSurface sdl_screen = sdl_over(screen);
    for (auto _ : state) {
        if (SDL_SoftStretchLinear(sdl_crop.get(), nullptr, sdl_screen.get(), nullptr) != 0) {
            state.SkipWithError(SDL_GetError());
            break;
        }
        benchmark::ClobberMemory();
    }
    set_screen_bytes(state);
}

// Sharpening the copy of the painting prepared for a screen (once, at
// start-up), at the copy's size for each screen size of a 3840-wide painting.
void BM_SharpenPreparedCopy(benchmark::State& state) {
    constexpr int AMOUNT = 36;  // the prepared copy's
    const gfx::Surface original = painting_like(screen_width(state), screen_height(state));
    gfx::Surface copy = original.copy();
    for (auto _ : state) {
        state.PauseTiming();
        copy = original.copy();
        state.ResumeTiming();
        gfx::sharpen(copy, AMOUNT);
        benchmark::ClobberMemory();
    }
    set_screen_bytes(state);
}

void screen_sizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->Args({1280, 720})->Args({1920, 1080})->Args({3840, 2160});
    benchmark->ArgNames({"w", "h"})->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_Memcpy)->Apply(screen_sizes);
BENCHMARK(BM_SharpenPreparedCopy)
    ->Args({1672, 941})
    ->Args({2509, 1411})
    ->ArgNames({"w", "h"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadModifyWrite)->Apply(screen_sizes);
BENCHMARK_CAPTURE(BM_BlendBlit, dense, Overlay::Dense)->Apply(screen_sizes);
BENCHMARK_CAPTURE(BM_SdlBlendBlit, dense, Overlay::Dense)->Apply(screen_sizes);
BENCHMARK_CAPTURE(BM_BlendBlit, sparse, Overlay::Sparse)->Apply(screen_sizes);
BENCHMARK_CAPTURE(BM_SdlBlendBlit, sparse, Overlay::Sparse)->Apply(screen_sizes);
BENCHMARK(BM_VeilBlend)->Apply(screen_sizes);
BENCHMARK(BM_SdlVeilBlit)->Apply(screen_sizes);
BENCHMARK_CAPTURE(BM_SmoothScale, zoom_1_03, ZOOM_WIDE, NO_VEIL)->Apply(screen_sizes);
BENCHMARK_CAPTURE(BM_SmoothScaleInto, zoom_1_03, ZOOM_WIDE)->Apply(screen_sizes);
BENCHMARK_CAPTURE(BM_SdlSoftStretchLinear, zoom_1_03, ZOOM_WIDE)->Apply(screen_sizes);
BENCHMARK_CAPTURE(BM_SmoothScale, zoom_1_3, ZOOM_DEEP, NO_VEIL)->Apply(screen_sizes);
// The camera's frame under the veil: each row veiled as soon as it is scaled.
BENCHMARK_CAPTURE(BM_SmoothScale, zoom_1_3_veiled, ZOOM_DEEP, VEILED)->Apply(screen_sizes);
BENCHMARK_CAPTURE(BM_SdlSoftStretchLinear, zoom_1_3, ZOOM_DEEP)->Apply(screen_sizes);

}  // namespace
