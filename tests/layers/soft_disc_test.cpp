#include "layers/soft_disc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "gfx/draw.h"

namespace ravelmoor {
namespace {

constexpr gfx::Rgb MOON_COLOR{208, 220, 240};
constexpr gfx::Rgba CLEAR{0, 0, 0, 0};

struct Ring {
    int radius;
    int alpha;
};

// Along the row through the centre, pixel R + r − 1 lies inside the ring of
// radius r and outside every smaller one, so it carries that ring's alpha.
void expect_rings(const gfx::Surface& disc, int big_r, gfx::Rgb color,
                  const std::vector<Ring>& rings) {
    for (const Ring& ring : rings) {
        SCOPED_TRACE(testing::Message() << "ring radius " << ring.radius);
        EXPECT_EQ(disc.pixel(big_r + ring.radius - 1, big_r),
                  gfx::with_alpha(color, static_cast<std::uint8_t>(ring.alpha)));
        EXPECT_EQ(disc.pixel(big_r - ring.radius, big_r),
                  gfx::with_alpha(color, static_cast<std::uint8_t>(ring.alpha)));
        EXPECT_EQ(disc.pixel(big_r, big_r - ring.radius),
                  gfx::with_alpha(color, static_cast<std::uint8_t>(ring.alpha)));
    }
}

TEST(SoftDisc, MoonHaloRingsAtRadius166AndPeak120) {
    const gfx::Surface disc = soft_disc(166, MOON_COLOR, 120);
    ASSERT_EQ(disc.width(), 332);
    ASSERT_EQ(disc.height(), 332);
    // From the rim inward, i = 28 down to 1.
    const std::vector<Ring> rings{{166, 2},  {160, 2},  {154, 3},  {148, 5},  {142, 7},  {136, 9},
                                  {130, 12}, {124, 15}, {118, 18}, {112, 21}, {106, 25}, {100, 28},
                                  {94, 32},  {88, 37},  {83, 41},  {77, 46},  {71, 51},  {65, 56},
                                  {59, 61},  {53, 66},  {47, 72},  {41, 77},  {35, 83},  {29, 89},
                                  {23, 95},  {17, 102}, {11, 108}, {5, 115}};
    expect_rings(disc, 166, MOON_COLOR, rings);
    EXPECT_EQ(disc.pixel(166, 166).a, 115);
}

TEST(SoftDisc, SmallDiscCollapsesToSixRings) {
    const gfx::Surface disc = soft_disc(6, {158, 152, 148}, 90);
    ASSERT_EQ(disc.width(), 12);
    expect_rings(disc, 6, {158, 152, 148}, {{6, 2}, {5, 6}, {4, 16}, {3, 31}, {2, 46}, {1, 86}});
}

TEST(SoftDisc, RadiusIsTruncatedAndRaisedToTwo) {
    struct Case {
        double radius;
        int side;
    };
    for (const Case c : {Case{0, 4}, Case{1, 4}, Case{1.9, 4}, Case{-7.5, 4}, Case{2.99, 4},
                         Case{3, 6}, Case{166.4, 332}}) {
        SCOPED_TRACE(testing::Message() << "radius " << c.radius);
        const gfx::Surface disc = soft_disc(c.radius, MOON_COLOR, 16);
        EXPECT_EQ(disc.width(), c.side);
        EXPECT_EQ(disc.height(), c.side);
    }
    // The minimum disc: a rim ring of radius 2 and a centre circle of radius 1.
    const gfx::Surface tiny = soft_disc(0, MOON_COLOR, 16);
    expect_rings(tiny, 2, MOON_COLOR, {{2, 2}, {1, 17}});
}

TEST(SoftDisc, CornersStayTransparentAndColourNeverVaries) {
    for (const int radius : {2, 6, 34, 166}) {
        SCOPED_TRACE(testing::Message() << "radius " << radius);
        const gfx::Surface disc = soft_disc(radius, MOON_COLOR, 120);
        const int last = 2 * radius - 1;
        for (const auto& [x, y] :
             std::array<std::pair<int, int>, 4>{{{0, 0}, {last, 0}, {0, last}, {last, last}}}) {
            EXPECT_EQ(disc.pixel(x, y), CLEAR);
        }
        for (int y = 0; y <= last; ++y) {
            for (int x = 0; x <= last; ++x) {
                const gfx::Rgba p = disc.pixel(x, y);
                if (p.a == 0) {
                    ASSERT_EQ(p, CLEAR);
                } else {
                    ASSERT_EQ(p, gfx::with_alpha(MOON_COLOR, p.a)) << x << ", " << y;
                }
            }
        }
        // The largest circle reaches the square's edges at its middle.
        EXPECT_EQ(disc.pixel(0, radius).a, 2);
        EXPECT_EQ(disc.pixel(last, radius).a, 2);
    }
}

// The disc by its definition: every ring drawn as a whole circle, the
// largest first, each smaller one over the last.
gfx::Surface drawn_rings(int big_r, gfx::Rgb color, double peak) {
    gfx::Surface disc = gfx::Surface::create(2 * big_r, 2 * big_r, gfx::PixelFormat::Alpha);
    for (int i = SOFT_DISC_STEPS; i >= 1; --i) {
        const double fraction = static_cast<double>(i) / SOFT_DISC_STEPS;
        const int radius = std::max(1, big_r * i / SOFT_DISC_STEPS);
        const int alpha = static_cast<int>(peak * std::pow(1.0 - fraction, 1.6)) + 2;
        gfx::write_circle(disc.view(), big_r, big_r, radius,
                          gfx::with_alpha(color, static_cast<std::uint8_t>(std::min(alpha, 255))));
    }
    return disc;
}

TEST(SoftDisc, EveryPixelIsThatOfTheSmallestRingCoveringIt) {
    // Radii where rings share a radius (under 28), where they step by one,
    // and the large ones of the fog and the halo, odd and even.
    for (const int radius : {2, 3, 5, 13, 27, 28, 29, 57, 100, 166, 237}) {
        for (const double peak : {0.0, 30.0, 120.0, 300.0}) {
            SCOPED_TRACE(testing::Message() << "radius " << radius << ", peak " << peak);
            const gfx::Surface disc = soft_disc(radius, MOON_COLOR, peak);
            const gfx::Surface expected = drawn_rings(radius, MOON_COLOR, peak);
            for (int y = 0; y < 2 * radius; ++y) {
                for (int x = 0; x < 2 * radius; ++x) {
                    ASSERT_EQ(disc.pixel(x, y), expected.pixel(x, y)) << x << ", " << y;
                }
            }
        }
    }
}

TEST(SoftDisc, RingRunsAreTheSpriteRowsAndTheSameUpsideDown) {
    // The fog unites discs from their runs alone, one run list for a row and
    // its mirror image.
    for (const int radius : {1, 2, 3, 13, 28, 29, 100, 237}) {
        SCOPED_TRACE(testing::Message() << "radius " << radius);
        const SoftDiscRings rings(radius, 90);
        const gfx::Surface sprite = soft_disc(radius, MOON_COLOR, 90);
        ASSERT_EQ(rings.side(), sprite.width());
        for (int y = 0; y < rings.side(); ++y) {
            std::vector<std::uint8_t> row(static_cast<std::size_t>(rings.side()), 0);
            std::vector<std::uint8_t> mirrored = row;
            rings.row(y, [&](int first, int end, std::uint8_t alpha) {
                for (int x = first; x < end; ++x) {
                    ASSERT_EQ(row[static_cast<std::size_t>(x)], 0) << "written twice at " << x;
                    row[static_cast<std::size_t>(x)] = alpha;
                }
            });
            rings.row(rings.side() - 1 - y, [&](int first, int end, std::uint8_t alpha) {
                std::fill(mirrored.begin() + first, mirrored.begin() + end, alpha);
            });
            EXPECT_EQ(row, mirrored) << "row " << y;
            for (int x = 0; x < rings.side(); ++x) {
                ASSERT_EQ(row[static_cast<std::size_t>(x)], sprite.pixel(x, y).a) << x << ", " << y;
            }
        }
    }
}

TEST(SoftDisc, CentreAlphaFollowsThePeak) {
    struct Case {
        double peak;
        int centre;
    };
    for (const Case c : {Case{0, 2}, Case{10, 11}, Case{16, 17}, Case{26, 26}, Case{60, 58},
                         Case{90, 86}, Case{120, 115}, Case{270, 255}}) {
        SCOPED_TRACE(testing::Message() << "peak " << c.peak);
        const gfx::Surface disc = soft_disc(40, MOON_COLOR, c.peak);
        EXPECT_EQ(disc.pixel(40, 40).a, c.centre);
    }
    // A peak of 0 leaves every ring at the rim's alpha.
    const gfx::Surface flat = soft_disc(40, MOON_COLOR, 0);
    for (int x = 0; x < 80; ++x) EXPECT_EQ(flat.pixel(x, 40).a, 2) << x;
}

}  // namespace
}  // namespace ravelmoor
