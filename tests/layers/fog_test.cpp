#include "layers/fog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "gfx/blit.h"
#include "gfx/pixel_ops.h"
#include "gfx/random.h"
#include "layers/soft_disc.h"
#include "support/test_plate.h"

namespace ravelmoor {
namespace {

constexpr double DT_30 = 1.0 / 30;

struct BandRow {
    int height;
    int top;
    double speed;
};

TEST(Fog, BandsSitWhereTheTableSays) {
    struct Screen {
        int w;
        int h;
        std::vector<BandRow> bands;  // moon mist, shear, mid, road, front
    };
    const std::vector<Screen> screens{
        {1280,
         720,
         {{244, 7, 25.6},
          {158, 216, -10.24},
          {288, 316, 43.52},
          {316, 417, 66.56},
          {216, 532, 96}}},
        {1920,
         1080,
         {{367, 10, 38.4},
          {237, 324, -15.36},
          {432, 475, 65.28},
          {475, 626, 99.84},
          {324, 799, 144}}},
    };
    for (const Screen& screen : screens) {
        SCOPED_TRACE(testing::Message() << screen.w << "x" << screen.h);
        const Fog fog(screen.w, screen.h);
        ASSERT_EQ(fog.back().size(), 2u);
        ASSERT_EQ(fog.front().size(), 3u);
        std::vector<const FogBank*> banks;
        for (const FogBank& bank : fog.back()) banks.push_back(&bank);
        for (const FogBank& bank : fog.front()) banks.push_back(&bank);
        for (std::size_t i = 0; i < banks.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "band " << i);
            EXPECT_EQ(banks[i]->layer().width(), screen.w);
            EXPECT_EQ(banks[i]->layer().height(), screen.bands[i].height);
            EXPECT_EQ(banks[i]->top(), screen.bands[i].top);
            EXPECT_NEAR(banks[i]->speed(), screen.bands[i].speed, 1e-9);
            EXPECT_EQ(banks[i]->off(), 0.0);
        }
    }
}

// A band whose every column has its own colour, fully opaque in alpha.
gfx::Sprite striped_layer(int w, int height) {
    gfx::Surface layer = gfx::Surface::create(w, height, gfx::PixelFormat::Alpha);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < w; ++x) {
            layer.set_pixel(x, y,
                            {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(x / 3),
                             static_cast<std::uint8_t>(y), 255});
        }
    }
    return gfx::Sprite(std::move(layer));
}

TEST(FogBank, OffsetStaysWithinTheWidthForBothDirections) {
    struct Case {
        double speed;
        double mult;
    };
    constexpr int W = 97;
    for (const Case c : {Case{25.6, 1.0}, Case{96, 1.8}, Case{-10.24, 1.0}, Case{-15.36, 1.8},
                         Case{1000, 1.4}, Case{-1000, 1.4}}) {
        SCOPED_TRACE(testing::Message() << "speed " << c.speed << " mult " << c.mult);
        FogBank bank(striped_layer(W, 4), W, 0, c.speed);
        gfx::Surface screen = gfx::Surface::create(W, 4, gfx::PixelFormat::Opaque);
        for (int frame = 0; frame < 500; ++frame) {
            bank.step(screen, DT_30, c.mult);
            ASSERT_GE(bank.off(), 0.0);
            ASSERT_LT(bank.off(), W);
        }
    }
    // A step a hair below zero must not land on w itself.
    FogBank creeping(striped_layer(W, 4), W, 0, -1e-15);
    gfx::Surface screen = gfx::Surface::create(W, 4, gfx::PixelFormat::Opaque);
    creeping.step(screen, 1.0);
    EXPECT_GE(creeping.off(), 0.0);
    EXPECT_LT(creeping.off(), W);
}

TEST(FogBank, TwoCopiesCoverTheScreenShiftedByTheWholeOffset) {
    // The shear band's first step on a 1280-wide screen: off = 1280 − 10.24/30.
    constexpr int W = 1280;
    constexpr int TOP = 3;
    FogBank bank(striped_layer(W, 5), W, TOP, -10.24);
    gfx::Surface screen = gfx::Surface::create(W, 10, gfx::PixelFormat::Opaque);
    bank.step(screen, DT_30);
    EXPECT_NEAR(bank.off(), 1280 - 10.24 / 30, 1e-9);
    const int o = 1279;
    for (int x = 0; x < W; ++x) {
        const int source = (x + o) % W;
        const gfx::Rgba expected{static_cast<std::uint8_t>(source),
                                 static_cast<std::uint8_t>(source / 3), 2, 255};
        ASSERT_EQ(screen.pixel(x, TOP + 2), expected) << "column " << x;
    }
    // Rows above and below the band are untouched.
    EXPECT_EQ(screen.pixel(0, TOP - 1), (gfx::Rgba{0, 0, 0, 255}));
    EXPECT_EQ(screen.pixel(0, TOP + 5), (gfx::Rgba{0, 0, 0, 255}));
}

TEST(FogBank, ZeroDtStillDrawsAndZeroWidthIsHarmless) {
    FogBank bank(striped_layer(8, 2), 8, 0, 50);
    gfx::Surface screen = gfx::Surface::create(8, 2, gfx::PixelFormat::Opaque);
    bank.step(screen, 0.0, 1.8);
    EXPECT_EQ(bank.off(), 0.0);
    EXPECT_EQ(screen.pixel(5, 1), (gfx::Rgba{5, 1, 1, 255}));

    FogBank empty(gfx::Sprite(gfx::Surface::create(0, 3, gfx::PixelFormat::Alpha)), 0, 0, 50);
    empty.step(screen, DT_30);
    EXPECT_EQ(empty.off(), 0.0);
}

// The feather as the arithmetic states it: row yy of a band band_h rows high
// keeps int(255·min(1, yy / (0.8·band_h))) / 255 of its alpha.
void feather_top_edge(const gfx::SurfaceView& band) {
    const int band_h = band.height();
    for (int yy = 0; yy < band_h; ++yy) {
        const double ramp = std::min(1.0, yy / (band_h * 0.8));
        const auto kept = static_cast<std::uint8_t>(static_cast<int>(255 * ramp));
        // White colour channels multiply the colours by 255/255: only the alpha changes.
        const std::uint32_t mask = gfx::pack({255, 255, 255, kept});
        std::uint32_t* row = band.row(yy);
        for (int x = 0; x < band.width(); ++x) row[x] = gfx::multiply_pixel(mask, row[x]);
    }
}

TEST(BuildFog, TopRowIsTransparentAndColoursAreTheTint) {
    const gfx::Surface band = build_fog(300, 90, 40, 67, 8, 30, 32, FOG_TINT).pixels();
    ASSERT_EQ(band.width(), 300);
    ASSERT_EQ(band.height(), 90);
    int tinted = 0;
    for (int y = 0; y < band.height(); ++y) {
        for (int x = 0; x < band.width(); ++x) {
            const gfx::Rgba p = band.pixel(x, y);
            if (y == 0) {
                ASSERT_EQ(p.a, 0) << "column " << x;
            }
            if (p.a == 0) continue;
            ASSERT_EQ(p, gfx::with_alpha(FOG_TINT, p.a)) << x << ", " << y;
            ++tinted;
        }
    }
    EXPECT_GT(tinted, 300 * 90 / 4);
}

TEST(BuildFog, SameBandAsBlendingTheBlobsOntoAlphaAndFeathering) {
    // The band as the arithmetic states it: each tinted blob blended onto a
    // band with its own alpha (colour kept, alpha united), three copies a
    // band's width apart, then the top edge feathered.
    struct Band {
        int w;
        int band_h;
        int density;
        std::uint32_t seed;
        double rmin;
        double rmax;
        double alpha;
    };
    for (const Band& b : {Band{300, 90, 40, 67, 8, 30, 32}, Band{173, 61, 25, 5, 4, 50, 255},
                          Band{64, 7, 9, 91, 2, 9, 120}, Band{50, 12, 12, 3, 0.5, 3, 200},
                          // Discs wider than the band: the copies overlap.
                          Band{30, 40, 6, 11, 10, 25, 200}}) {
        gfx::Surface expected = gfx::Surface::create(b.w, b.band_h, gfx::PixelFormat::Alpha);
        gfx::Random rng(b.seed);
        for (int blob = 0; blob < b.density; ++blob) {
            const int r = static_cast<int>(rng.uniform(b.rmin, b.rmax));
            const gfx::Surface sprite = soft_disc(r, FOG_TINT, b.alpha);
            const double x = rng.uniform(-r, b.w);
            const double y = rng.uniform(b.band_h * 0.3, b.band_h * 0.98);
            for (const double xx : {x - b.w, x, x + b.w}) {
                gfx::blit(sprite.view(), expected.view(), xx - r, y - r);
            }
        }
        feather_top_edge(expected.view());
        // Where the feather takes all alpha away only the colour is left,
        // which no drawing reads.
        for (int y = 0; y < b.band_h; ++y) {
            for (int x = 0; x < b.w; ++x) {
                if (expected.pixel(x, y).a == 0) expected.set_pixel(x, y, {0, 0, 0, 0});
            }
        }
        const gfx::Surface band =
            build_fog(b.w, b.band_h, b.density, b.seed, b.rmin, b.rmax, b.alpha, FOG_TINT).pixels();
        EXPECT_TRUE(testing_support::same_pixels(band, expected)) << b.w << "x" << b.band_h;
    }
}

TEST(BuildFog, BlobsWrapAcrossTheSideEdges) {
    // One blob of radius 20 per band: its columns must form one unbroken arc
    // around the band's circumference, 40 columns wide (41 where truncating
    // a negative position toward zero shifts the left piece by one).
    constexpr int W = 120;
    constexpr int BAND_H = 60;
    int straddling = 0;
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        const gfx::Surface band = build_fog(W, BAND_H, 1, seed, 20, 20, 255, FOG_TINT).pixels();
        std::vector<bool> used(W, false);
        for (int x = 0; x < W; ++x) {
            for (int y = 0; y < BAND_H; ++y) used[x] = used[x] || band.pixel(x, y).a > 0;
        }
        int count = 0;
        int starts = 0;  // columns in use whose left neighbour (cyclically) is not
        for (int x = 0; x < W; ++x) {
            count += used[x] ? 1 : 0;
            starts += (used[x] && !used[(x + W - 1) % W]) ? 1 : 0;
        }
        EXPECT_EQ(starts, 1);
        EXPECT_GE(count, 40);
        EXPECT_LE(count, 41);
        if (used[0] && used[W - 1]) ++straddling;
    }
    EXPECT_GT(straddling, 0);
}

TEST(Fog, EveryBandIsDrawnInOrderEvenWithoutMovement) {
    Fog fog(160, 90);
    gfx::Surface screen = testing_support::generated_painting(160, 90);
    gfx::Surface expected = screen.copy();
    fog.step_back(screen, 0.0);
    fog.step_front(screen, 0.0);
    // Unshifted, each band is one blit at its top row; later bands lie over earlier ones.
    for (const auto* group : {&fog.back(), &fog.front()}) {
        for (const FogBank& bank : *group) {
            EXPECT_EQ(bank.off(), 0.0);
            gfx::blit(bank.layer().pixels().view(), expected.view(), 0, bank.top());
        }
    }
    EXPECT_TRUE(testing_support::same_pixels(screen, expected));
    EXPECT_FALSE(
        testing_support::same_pixels(screen, testing_support::generated_painting(160, 90)));

    // Screens too short for some bands: they come out empty and draw nothing.
    Fog short_fog(64, 4);
    gfx::Surface short_screen = gfx::Surface::create(64, 4, gfx::PixelFormat::Opaque);
    short_fog.step_back(short_screen, DT_30, 1.8);
    short_fog.step_front(short_screen, DT_30, 1.8);
    EXPECT_EQ(short_fog.back()[1].layer().height(), 0);
}

TEST(Fog, MultScalesTheScrollOfEveryBand) {
    Fog calm(320, 180);
    Fog rushed(320, 180);
    gfx::Surface screen = gfx::Surface::create(320, 180, gfx::PixelFormat::Opaque);
    calm.step_back(screen, DT_30, 1.0);
    calm.step_front(screen, DT_30, 1.0);
    rushed.step_back(screen, DT_30, 1.8);
    rushed.step_front(screen, DT_30, 1.8);
    std::vector<const FogBank*> a;
    std::vector<const FogBank*> b;
    for (const FogBank& bank : calm.back()) a.push_back(&bank);
    for (const FogBank& bank : calm.front()) a.push_back(&bank);
    for (const FogBank& bank : rushed.back()) b.push_back(&bank);
    for (const FogBank& bank : rushed.front()) b.push_back(&bank);
    for (std::size_t i = 0; i < a.size(); ++i) {
        const double expected_calm = DT_30 * a[i]->speed();
        const double wrap = expected_calm < 0 ? 320 : 0;
        EXPECT_NEAR(a[i]->off(), expected_calm + wrap, 1e-9);
        EXPECT_NEAR(b[i]->off(), expected_calm * 1.8 + wrap, 1e-9);
    }
}

}  // namespace
}  // namespace ravelmoor
