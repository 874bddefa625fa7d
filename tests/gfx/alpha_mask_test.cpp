#include "gfx/alpha_mask.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>

#include "gfx/blit.h"
#include "gfx/pixel_ops.h"

namespace gfx {
namespace {

constexpr Rgb TINT{182, 192, 208};

// An alpha surface in `color` with random alphas, about a third of them 0
// and some runs of 0 longer than a kernel's block.
Surface one_color_sprite(std::mt19937& engine, int width, int height, Rgb color) {
    Surface sprite = Surface::create(width, height, PixelFormat::Alpha);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto alpha = static_cast<std::uint8_t>(
                engine() % 3 == 0 || (x / 40) % 4 == 1 ? 0 : engine() % 256);
            if (alpha != 0) sprite.set_pixel(x, y, {color.r, color.g, color.b, alpha});
        }
    }
    return sprite;
}

bool same_words(const SurfaceView& a, const SurfaceView& b) {
    for (int y = 0; y < a.height(); ++y) {
        if (std::memcmp(a.row(y), b.row(y), static_cast<std::size_t>(a.width()) * 4) != 0) {
            return false;
        }
    }
    return true;
}

TEST(AlphaMask, OnlyOneColouredAlphaSourcesBecomeMasks) {
    Surface sprite = Surface::create(3, 2, PixelFormat::Alpha);
    sprite.set_pixel(0, 0, {182, 192, 208, 40});
    sprite.set_pixel(2, 1, {182, 192, 208, 255});
    // A transparent pixel of another colour draws nothing, so it may differ.
    sprite.set_pixel(1, 0, {9, 9, 9, 0});
    auto mask = AlphaMask::of_single_color(sprite.view());
    ASSERT_TRUE(mask.has_value());
    EXPECT_EQ(mask->color(), TINT);
    EXPECT_EQ(mask->row(0)[0], 40);
    EXPECT_EQ(mask->row(0)[1], 0);
    EXPECT_EQ(mask->row(1)[2], 255);

    sprite.set_pixel(1, 1, {182, 192, 209, 1});
    EXPECT_FALSE(AlphaMask::of_single_color(sprite).has_value()) << "two colours";
    const Surface opaque = Surface::create(3, 2, PixelFormat::Opaque);
    EXPECT_FALSE(AlphaMask::of_single_color(opaque).has_value()) << "no alpha";
}

TEST(AlphaMask, BlitsExactlyTheSurfaceItWasMadeFrom) {
    // Wide enough for several rebuilt chunks and vector blocks with tails;
    // positions off every edge; clips of one row, a band, the whole screen.
    std::mt19937 engine(17);
    constexpr int W = 700;
    constexpr int H = 23;
    Surface screen = Surface::create(W, H, PixelFormat::Opaque);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x)
            screen.set_pixel(x, y, unpack(static_cast<std::uint32_t>(engine()) | 0xFF000000u));
    }
    const Surface sprite = one_color_sprite(engine, 613, 15, TINT);
    const Rect clips[] = {{0, 0, W, H}, {0, 4, W, 1}, {0, 9, W, 32}, {100, 0, 7, H}};
    const int positions[][2] = {{0, 0}, {-37, -3}, {91, 12}, {-612, 4}, {350, -14}};
    for (const std::uint8_t strength : {std::uint8_t{255}, std::uint8_t{90}}) {
        const SurfaceView source = sprite.view().with_alpha(strength);
        const auto mask = AlphaMask::of_single_color(source);
        ASSERT_TRUE(mask.has_value());
        for (const auto& at : positions) {
            for (const Rect& clip : clips) {
                const Surface expected = screen.copy();
                blit(source, expected, at[0], at[1], clip);
                const Surface drawn = screen.copy();
                blit(*mask, strength, drawn, at[0], at[1], clip);
                EXPECT_TRUE(same_words(drawn, expected))
                    << "alpha " << int{strength} << " at " << at[0] << "," << at[1] << " clip y "
                    << clip.y;
            }
        }
        // Centred at real positions, which truncate toward zero first.
        for (const double centre : {-2.6, 0.4, 301.7}) {
            const Surface expected = screen.copy();
            blit_centred(source, expected, centre, centre / 30, clips[2]);
            const Surface drawn = screen.copy();
            blit_centred(*mask, strength, drawn, centre, centre / 30, clips[2]);
            EXPECT_TRUE(same_words(drawn, expected)) << "centred at " << centre;
        }
    }
}

// Coverage built up in a mask: sprites and runs united at positions off every
// edge, then rows faded, against the same sprites blitted onto an alpha surface
// and its pixels multiplied, whose alphas pixel_ops states.
TEST(AlphaMask, UnitedAndFadedLikeBlendingOntoAnAlphaSurface) {
    std::mt19937 engine(31);
    constexpr int W = 90;
    constexpr int H = 17;
    Surface expected = Surface::create(W, H, PixelFormat::Alpha);
    AlphaMask mask = AlphaMask::empty(W, H, TINT);
    const int positions[][2] = {{0, 0}, {-30, -5}, {70, 9}, {-60, 10}, {20, -12}, {200, 3}};
    for (const auto& at : positions) {
        const Surface sprite = one_color_sprite(engine, 41, 13, TINT);
        blit(sprite.view(), expected.view(), at[0], at[1]);
        mask.unite(*AlphaMask::of_single_color(sprite.view()), at[0], at[1]);
    }
    // Runs of one alpha: across both side edges, off the top and bottom, and
    // empty or reversed ones that must write nothing.
    const int runs[][4] = {{3, -10, 20, 200}, {5, 80, 120, 90}, {9, -5, 95, 17},  {-1, 0, 10, 50},
                           {H, 0, 10, 50},    {8, 30, 30, 255}, {10, 40, 35, 255}};
    for (const auto& run : runs) {
        const int y = run[0];
        const int first = run[1];
        const int end = run[2];
        const auto alpha = static_cast<std::uint8_t>(run[3]);
        if (end > first) {
            Surface strip = Surface::create(end - first, 1, PixelFormat::Alpha);
            strip.fill(with_alpha(TINT, alpha));
            blit(strip.view(), expected.view(), first, y);
        }
        mask.unite_run(y, first, end, alpha);
    }
    for (int y = 0; y < H; ++y) {
        const auto kept = static_cast<std::uint8_t>(y * 15);
        for (int x = 0; x < W; ++x) {
            const Rgba before = expected.pixel(x, y);
            expected.set_pixel(x, y, with_alpha(TINT, multiply_channel(kept, before.a)));
        }
        mask.fade_row(y, kept);
    }
    int covered = 0;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            ASSERT_EQ(mask.row(y)[x], expected.pixel(x, y).a) << x << ", " << y;
            covered += mask.row(y)[x] != 0 ? 1 : 0;
        }
    }
    EXPECT_GT(covered, W * H / 4);
}

}  // namespace
}  // namespace gfx
