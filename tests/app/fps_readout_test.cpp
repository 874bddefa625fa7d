#include "app/fps_readout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "gfx/bitmap_font.h"
#include "gfx/pixel_ops.h"
#include "scene/scene.h"
#include "support/frame_interval.h"
#include "support/test_plate.h"

namespace ravelmoor {
namespace {

using testing_support::TestPlate;

constexpr gfx::Rgba WHITE{255, 255, 255, 255};

TEST(ReadoutTextTest, GivesFramesPerSecondAndTheShareOfOneCore) {
    struct Case {
        int frames;
        double wall_seconds;
        double cpu_seconds;
        std::string text;
    };
    const Case cases[] = {
        {30, 1.0, 0.114, "FPS: 30.0\nCPU: 11.4%"},
        {59, 2.0, 0.5, "FPS: 29.5\nCPU: 25.0%"},
        {31, 1.034, 0.0, "FPS: 30.0\nCPU: 0.0%"},
        {12, 1.2, 1.5, "FPS: 10.0\nCPU: 125.0%"},
        {1, 4.0, 0.01, "FPS: 0.2\nCPU: 0.2%"},
        // No period measured yet.
        {0, 0.0, 0.0, "FPS: -\nCPU: -"},
        {3, -1.0, 0.1, "FPS: -\nCPU: -"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readout_text(c.frames, c.wall_seconds, c.cpu_seconds), c.text)
            << c.frames << " frames in " << c.wall_seconds << " s";
    }
}

TEST(FpsReadoutTest, FiguresChangeOncePerPeriodAndFollowTheFrameRate) {
    FpsReadout readout(100.0, 5.0);
    EXPECT_EQ(readout.text(), "FPS: -\nCPU: -");
    // 30 frames a second, each costing 4 ms of processor time.
    double wall = 100.0;
    double cpu = 5.0;
    for (int frame = 1; frame < 30; ++frame) {
        readout.count_frame(wall += 1.0 / 30, cpu += 0.004);
        ASSERT_EQ(readout.text(), "FPS: -\nCPU: -") << "after " << frame << " frames";
    }
    readout.count_frame(100.0 + 30 * (1.0 / 30) + 1e-9, cpu += 0.004);
    EXPECT_EQ(readout.text(), "FPS: 30.0\nCPU: 12.0%");

    // Slower frames, 10 a second and dearer: the figures hold until a whole
    // period of them has passed, then show the new rate alone.
    wall = 101.0 + 1e-9;
    for (int frame = 1; frame < 10; ++frame) {
        readout.count_frame(wall += 0.1, cpu += 0.02);
        ASSERT_EQ(readout.text(), "FPS: 30.0\nCPU: 12.0%") << "after " << frame << " frames";
    }
    readout.count_frame(wall += 0.1 + 1e-9, cpu += 0.02);
    EXPECT_EQ(readout.text(), "FPS: 10.0\nCPU: 20.0%");
}

TEST(FpsReadoutTest, ScaleFollowsTheWindowsHeight) {
    struct Case {
        int height;
        int scale;
    };
    const Case cases[] = {{1, 1},   {200, 1},  {539, 1},  {540, 2},  {640, 2},
                          {720, 2}, {1080, 3}, {1440, 4}, {2160, 6}, {4320, 12}};
    for (const Case& c : cases) EXPECT_EQ(readout_scale(c.height), c.scale) << c.height;
}

TEST(FpsReadoutTest, BoxSitsInTheLowerLeftCornerAndStaysOnScreen) {
    const std::string text = "FPS: 29.9\nCPU: 11.4%";
    // At 720 rows: scale 2, text 118 × 32, 4 pixels of padding, 6 of margin.
    EXPECT_EQ(readout_box(1280, 720, text), (gfx::Rect{6, 720 - 6 - 40, 126, 40}));
    EXPECT_EQ(readout_box(3840, 2160, text), (gfx::Rect{18, 2160 - 18 - 120, 378, 120}));
    // A preview window too small for it: cut at the window's edges.
    EXPECT_EQ(readout_box(40, 20, text), (gfx::Rect{3, 0, 37, 17}));
}

// The readout over `frame`: outside its box nothing changes; inside, the
// text is white and every other pixel is the frame dimmed under black at
// the box's alpha.
void expect_only_the_box_changes(const gfx::Surface& frame, const FpsReadout& readout) {
    const int w = frame.width();
    const int h = frame.height();
    const gfx::Surface shown = frame.copy();
    readout.draw(shown);

    const gfx::Rect box = readout_box(w, h, readout.text());
    int text_pixels = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const gfx::Rgba before = frame.pixel(x, y);
            const gfx::Rgba after = shown.pixel(x, y);
            const bool inside =
                x >= box.x && x < box.x + box.width && y >= box.y && y < box.y + box.height;
            if (!inside) {
                ASSERT_EQ(after, before) << "outside the box at " << x << ", " << y;
                continue;
            }
            if (after == WHITE) {
                ++text_pixels;
                continue;
            }
            const auto dimmed = [](std::uint8_t channel) {
                return gfx::blend_channel(0, channel, READOUT_BOX_ALPHA);
            };
            ASSERT_EQ(after, (gfx::Rgba{dimmed(before.r), dimmed(before.g), dimmed(before.b), 255}))
                << "inside the box at " << x << ", " << y;
        }
    }
    // Every font pixel of the text is there, a scale × scale square each.
    int font_pixels = 0;
    for (const char c : readout.text()) {
        if (c == '\n') continue;
        for (int row = 0; row < gfx::GLYPH_HEIGHT; ++row) {
            for (int column = 0; column < gfx::GLYPH_WIDTH; ++column) {
                font_pixels += gfx::glyph_pixel(c, column, row) ? 1 : 0;
            }
        }
    }
    const int scale = readout_scale(h);
    EXPECT_EQ(text_pixels, font_pixels * scale * scale);
}

FpsReadout readout_after_a_second() {
    FpsReadout readout(0.0, 0.0);
    for (int frame = 1; frame <= 30; ++frame) readout.count_frame(frame / 29.0, frame * 0.003);
    return readout;
}

// The box is drawn the same over any frame, so a frame holding every value of
// every channel under the box stands for them all; 540 rows give the font's
// scale 2.
TEST(FpsReadoutTest, OnlyTheCornerBoxDiffersOverAnyFrame) {
    const FpsReadout readout = readout_after_a_second();
    ASSERT_EQ(readout.text(), "FPS: 29.0\nCPU: 8.7%");
    constexpr int W = 160;
    constexpr int H = 540;
    const gfx::Rect box = readout_box(W, H, readout.text());
    gfx::Surface frame = gfx::Surface::create(W, H, gfx::PixelFormat::Opaque);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const int i = (y - box.y) * box.width + (x - box.x);
            frame.set_pixel(x, y,
                            {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i * 7),
                             static_cast<std::uint8_t>(255 - i), 255});
        }
    }
    ASSERT_GE(box.width * box.height, 256);
    expect_only_the_box_changes(frame, readout);
}

// White text must stay readable over the palest frame there can be: against
// the box over white it keeps at least the 4.5 : 1 contrast asked of body text
// (WCAG 2), on relative luminance from sRGB.
TEST(FpsReadoutTest, TextStaysLegibleOverAWhiteFrame) {
    const FpsReadout readout = readout_after_a_second();
    const gfx::Surface frame = gfx::Surface::create(320, 180, gfx::PixelFormat::Opaque);
    frame.fill(WHITE);
    readout.draw(frame);
    const auto luminance = [](gfx::Rgba c) {
        const auto linear = [](std::uint8_t v) {
            const double s = v / 255.0;
            return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
    };
    const gfx::Rect box = readout_box(320, 180, readout.text());
    double darkest_ratio = 100.0;
    for (int y = box.y; y < box.y + box.height; ++y) {
        for (int x = box.x; x < box.x + box.width; ++x) {
            const gfx::Rgba c = frame.pixel(x, y);
            if (c == WHITE) continue;
            darkest_ratio = std::min(darkest_ratio, (1.0 + 0.05) / (luminance(c) + 0.05));
        }
    }
    EXPECT_GE(darkest_ratio, 4.5);
}

// On a scene's frame, at its palest: the veil at its peak at 33 s.
TEST(ReadoutOnTheSceneTest, OnlyTheCornerBoxDiffersUnderTheVeil) {
    const testing_support::FrameInterval interval(1.0 / 30);
    const TestPlate painting;
    Scene scene(320, 180, painting.decoded());
    const gfx::Surface frame = gfx::Surface::create(320, 180, gfx::PixelFormat::Opaque);
    scene.step(frame, 33.0);
    expect_only_the_box_changes(frame, readout_after_a_second());
}

TEST(FpsReadoutTest, DigitsChangeWithTheFrameRate) {
    FpsReadout fast(0.0, 0.0);
    FpsReadout slow(0.0, 0.0);
    for (int frame = 1; frame <= 30; ++frame) fast.count_frame(frame / 30.0, 0.0);
    for (int frame = 1; frame <= 12; ++frame) slow.count_frame(frame / 12.0, 0.0);
    ASSERT_NE(fast.text(), slow.text());
    const gfx::Surface a = gfx::Surface::create(320, 180, gfx::PixelFormat::Opaque);
    const gfx::Surface b = gfx::Surface::create(320, 180, gfx::PixelFormat::Opaque);
    fast.draw(a);
    slow.draw(b);
    EXPECT_FALSE(testing_support::same_pixels(a, b));
    expect_only_the_box_changes(gfx::Surface::create(320, 180, gfx::PixelFormat::Opaque), slow);
}

}  // namespace
}  // namespace ravelmoor
