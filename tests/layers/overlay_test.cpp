/*
 * Checks that compositing an overlay's recorded runs gives the same pixels as simpler reference
 * drawing. A frame goes through begin_frame(), writes into target(), then composite_onto(), either
 * whole or band by band. Two generators with the same seed feed the tested and reference sides, so
 * both receive the same shapes as long as they consume equal numbers of draws. Screens carry over
 * from frame to frame, so an early difference can also surface later.
 */
#include "layers/overlay.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "gfx/blit.h"
#include "gfx/draw.h"
#include "gfx/random.h"
#include "support/test_plate.h"

namespace ravelmoor {
namespace {

using testing_support::same_pixels;

// Writes a frame's worth of random circles, lines and leaf-like polygons,
// some overlapping, some clipped at the edges, into `target`: a surface or
// an overlay's runs.
template <typename Target>
void write_shapes(gfx::Random& rng, Target&& target) {
    // The shape positions depend on these sizes, so two targets get matching shapes only if their
    // dimensions agree.
    const double w = target.width();
    const double h = target.height();
    for (int i = 0; i < 40; ++i) {
        // Braces evaluate their elements left to right, so red, green, blue and alpha take their
        // draws in that order. Alpha may be anything from 0 to 255, which covers invisible,
        // translucent and opaque shapes.
        const gfx::Rgba color{static_cast<std::uint8_t>(rng.randrange(256)),
                              static_cast<std::uint8_t>(rng.randrange(256)),
                              static_cast<std::uint8_t>(rng.randrange(256)),
                              static_cast<std::uint8_t>(rng.randrange(256))};
        const double x = rng.uniform(-20, w + 20);
        const double y = rng.uniform(-20, h + 20);
        switch (rng.randrange(3)) {
            case 0:
                gfx::write_circle(target, x, y, rng.uniform(1, 12), color);
                break;
            case 1:
                gfx::write_line(target, {x, y}, {x + rng.uniform(-40, 40), y + rng.uniform(-9, 9)},
                                static_cast<int>(rng.randint(1, 3)), color);
                break;
            default: {
                const double s = rng.uniform(2, 10);
                // A kite whose lower tip reaches 1.5 times as far from the centre as its upper
                // one.
                const std::array<gfx::Point, 4> quad{
                    {{x, y - s}, {x + s, y}, {x, y + 1.5 * s}, {x - s, y}}};
                gfx::write_polygon(target, quad, color);
            }
        }
    }
}

TEST(Overlay, RunsGiveThePixelsOfAFullOverlayBlit) {
    constexpr int W = 200;
    constexpr int H = 120;
    gfx::Surface screen = testing_support::generated_painting(W, H);
    gfx::Surface reference = screen.copy();
    Overlay overlay(W, H);
    gfx::Random shapes(1);
    // Both generators live outside the loop, so they advance together and every frame brings new
    // shapes.
    gfx::Random same_shapes(1);
    // Several frames, so a pixel left behind by a previous frame would show.
    for (int frame = 0; frame < 12; ++frame) {
        SCOPED_TRACE(testing::Message() << "frame " << frame);
        overlay.begin_frame();
        write_shapes(shapes, overlay.target());
        overlay.composite_onto(screen);

        // A new transparent surface per frame cannot hold old pixels, unlike the overlay, which is
        // reused.
        const gfx::Surface fresh = gfx::Surface::create(W, H, gfx::PixelFormat::Alpha);
        write_shapes(same_shapes, fresh.view());
        gfx::blit(fresh.view(), reference.view(), 0, 0);

        ASSERT_TRUE(same_pixels(screen, reference));
    }
}

TEST(Overlay, BandsInAnyOrderGiveThePixelsOfTheWholeOverlay) {
    constexpr int W = 120;
    constexpr int H = 90;
    struct Case {
        const char* name;
        std::vector<gfx::Rect> bands;  // composited in this order
    };
    // The third band of the first case ends at row 96, past the 90-row screen, so bands may
    // overhang the bottom. In the repeated case the second pass must add nothing, since blending a
    // translucent shape twice would change the pixels.
    const Case cases[] = {
        {"top to bottom in 32 rows", {{0, 0, W, 32}, {0, 32, W, 32}, {0, 64, W, 32}}},
        {"bottom to top", {{0, 60, W, 30}, {0, 30, W, 30}, {0, 0, W, 30}}},
        {"a band drawn twice", {{0, 0, W, 50}, {0, 0, W, 50}, {0, 50, W, 40}, {0, 50, W, 40}}},
        {"one band taller than the screen", {{0, 0, W, H + 40}}},
        {"rows of one", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<gfx::Rect> bands = c.bands;
        // An empty list stands for 90 one-row bands, built here instead of being written out in
        // the table.
        if (bands.empty()) {
            for (int y = 0; y < H; ++y) bands.push_back({0, y, W, 1});
        }
        gfx::Surface screen = testing_support::generated_painting(W, H);
        gfx::Surface reference = screen.copy();
        Overlay overlay(W, H);
        Overlay whole(W, H);
        gfx::Random shapes(7);
        gfx::Random same_shapes(7);
        for (int frame = 0; frame < 6; ++frame) {
            overlay.begin_frame();
            write_shapes(shapes, overlay.target());
            // Shapes are written once and then composited in pieces, so one that crosses a band
            // boundary must join up without a gap or a doubled row.
            for (const gfx::Rect& band : bands) overlay.composite_onto(screen, band);
            whole.begin_frame();
            write_shapes(same_shapes, whole.target());
            whole.composite_onto(reference);
            ASSERT_TRUE(same_pixels(screen, reference)) << "frame " << frame;
        }
    }
}

TEST(Overlay, ANewFrameForgetsWhatAPartlyCompositedFrameLeft) {
    constexpr int W = 80;
    constexpr int H = 60;
    Overlay overlay(W, H);
    gfx::Random shapes(3);
    gfx::Surface screen = testing_support::generated_painting(W, H);
    overlay.begin_frame();
    write_shapes(shapes, overlay.target());
    // Only the top half reaches the screen; the bottom half's shapes must not
    // come back in the next frame.
    overlay.composite_onto(screen, {0, 0, W, H / 2});
    const gfx::Surface after_half = screen.copy();
    overlay.begin_frame();
    // Nothing was written since begin_frame(), so this full composite must leave the screen as it
    // was. Any change would come from runs left over in the lower 30 rows.
    overlay.composite_onto(screen);
    EXPECT_TRUE(same_pixels(screen, after_half));
}

}  // namespace
}  // namespace ravelmoor
