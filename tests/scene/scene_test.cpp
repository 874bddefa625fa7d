#include "scene/scene.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "gfx/random.h"
#include "support/frame_interval.h"
#include "support/test_plate.h"

namespace ravelmoor {
namespace {

using testing_support::FrameInterval;
using testing_support::same_pixels;
using testing_support::TestPlate;

constexpr int W = 320;
constexpr int H = 180;

bool same_rows(const gfx::SurfaceView& a, const gfx::SurfaceView& b) {
    const auto bytes = static_cast<std::size_t>(a.width()) * sizeof(std::uint32_t);
    for (int y = 0; y < a.height(); ++y) {
        if (std::memcmp(a.row(y), b.row(y), bytes) != 0) return false;
    }
    return true;
}

// The layers built and stepped by hand, in the order and with the signals a
// frame needs: the reference a Scene must match pixel for pixel.
struct HandBuiltFrame {
    HandBuiltFrame(const TestPlate& painting, int w, int h)
        : plate(painting.camera(w, h)),
          moon(w, h),
          fog(w, h),
          dust(w, h),
          leaves(w, h),
          glow(w, h),
          sparks(w, h) {}

    void step(const gfx::SurfaceView& screen, double t, double dt) {
        const double veil = plate.step(screen, t);
        moon.step(screen, t, plate);
        fog.step_back(screen, dt, 1.0 + 0.8 * veil);
        fog.step_front(screen, dt, 1.0 + 0.8 * veil);
        dust.step(screen, dt, plate, veil);
        leaves.step(screen, t, dt);
        const double flick = glow.step(screen, t, plate);
        sparks.step(screen, dt, t, plate, flick);
    }

    GallopPlate plate;
    MoonShimmer moon;
    Fog fog;
    HoofDust dust;
    EmberLeaves leaves;
    LanternGlow glow;
    Sparks sparks;
};

TEST(Scene, DrawsTheLayersInOrderWithTheirSignals) {
    struct Case {
        const char* name;
        double start;  // seconds
        double dt;
    };
    // Calm frames; frames rising to the veil's peak at t = 33 (mult 1.8, surge 1)
    // and past it, where the view has swapped to the wide one.
    for (const Case c : {Case{"calm", 4.0, 1.0 / 60}, Case{"veil", 32.7, 1.0 / 30},
                         Case{"peak", 33.0, 1.0 / 60}}) {
        SCOPED_TRACE(c.name);
        const TestPlate painting;
        const FrameInterval interval(c.dt);
        Scene scene(W, H, painting.decoded());
        HandBuiltFrame reference(painting, W, H);
        gfx::Surface screen = gfx::Surface::create(W, H, gfx::PixelFormat::Opaque);
        gfx::Surface expected = gfx::Surface::create(W, H, gfx::PixelFormat::Opaque);
        for (int frame = 0; frame < 20; ++frame) {
            const double t = c.start + frame / 60.0;
            scene.step(screen, t);
            reference.step(expected, t, c.dt);
            ASSERT_TRUE(same_pixels(screen, expected)) << "frame " << frame;
        }
    }
}

TEST(Scene, BandByBandDrawsEveryFrameExactlyAsOneWholeBand) {
    // Frames from just before the fog burst, through the rising veil, the
    // swap to the wide view under the veil's peak at 33 s, the clearing veil
    // and the cycle's wrap at 36 s, into the next cycle. The larger sizes take
    // bigger steps in t (and dt) so the test stays quick under the sanitizers,
    // and every size still crosses the whole burst and the wrap.
    struct Size {
        int w;
        int h;
        int frames;
    };
    constexpr double START = 29.6;  // seconds
    constexpr double SPAN = 8.0;    // to 37.6 s
    const TestPlate painting(1600, 900);
    for (const Size size : {Size{333, 187, 240}, Size{1280, 720, 96}, Size{1920, 1080, 48}}) {
        SCOPED_TRACE(testing::Message() << size.w << "x" << size.h);
        const double dt = SPAN / size.frames;
        const FrameInterval interval(dt);
        // The reference draws each frame as one band, the others band by
        // band: single rows, an odd height that leaves a short last band,
        // the height step(screen, t) chooses, and one band taller than the
        // screen. Every scene advances its own copy of the layers from the
        // same seeds.
        const int whole = size.h;
        const std::vector<int> band_rows{1, 7, Scene::band_rows(size.w), size.h + 13};
        Scene reference(size.w, size.h, painting.decoded());
        std::vector<std::unique_ptr<Scene>> banded;
        for (std::size_t i = 0; i < band_rows.size(); ++i) {
            banded.push_back(std::make_unique<Scene>(size.w, size.h, painting.decoded()));
        }
        gfx::Surface expected = gfx::Surface::create(size.w, size.h, gfx::PixelFormat::Opaque);
        gfx::Surface screen = gfx::Surface::create(size.w, size.h, gfx::PixelFormat::Opaque);
        for (int frame = 0; frame < size.frames; ++frame) {
            const double t = START + frame * dt;
            // Fallen leaves re-enter at x drawn from the process-wide
            // generator: each scene draws from the same state.
            const gfx::Random shared = gfx::process_random();
            reference.step(expected, t, whole);
            for (std::size_t i = 0; i < banded.size(); ++i) {
                gfx::process_random() = shared;
                banded[i]->step(screen, t, band_rows[i]);
                // Whole rows first, for speed; the pixel report on a difference.
                if (same_rows(screen, expected)) continue;
                ASSERT_TRUE(same_pixels(screen, expected))
                    << "frame " << frame << " (t = " << t << ") in bands of " << band_rows[i]
                    << " rows";
            }
        }
    }
}

TEST(Scene, VeilSpeedsTheFogAndTheDust) {
    // The same frames with and without the veil's signals must differ in the
    // fog and the dust, so the comparison above can tell the signals apart.
    const TestPlate painting;
    const FrameInterval interval(1.0 / 30);
    HandBuiltFrame at_peak(painting, W, H);
    Fog calm_fog(W, H);
    HoofDust calm_dust(W, H);
    gfx::Surface screen = gfx::Surface::create(W, H, gfx::PixelFormat::Opaque);
    for (int frame = 0; frame < 3; ++frame) {
        const double t = 33.0 + frame / 30.0;
        at_peak.step(screen, t, 1.0 / 30);
        calm_fog.step_back(screen, 1.0 / 30, 1.0);
        calm_fog.step_front(screen, 1.0 / 30, 1.0);
        calm_dust.step(screen, 1.0 / 30, at_peak.plate, 0.0);
    }
    EXPECT_NEAR(at_peak.fog.front()[2].off(), calm_fog.front()[2].off() * 1.8, 0.02);
    EXPECT_GT(at_peak.dust.parts().size(), calm_dust.parts().size());
}

TEST(Scene, MissingPaintingStopsConstruction) {
    EXPECT_THROW(Scene(W, H, "/nonexistent/plate.png"), std::runtime_error);
}

}  // namespace
}  // namespace ravelmoor
