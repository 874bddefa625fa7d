#include "gfx/scale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "gfx/blit.h"
#include "gfx/surface.h"

namespace gfx {
namespace {

// A surface whose red channels are `values`, row by row.
Surface red_rows(const std::vector<std::vector<int>>& values, PixelFormat format) {
    Surface surface = Surface::create(static_cast<int>(values[0].size()),
                                      static_cast<int>(values.size()), format);
    for (int y = 0; y < surface.height(); ++y) {
        for (int x = 0; x < surface.width(); ++x) {
            surface.set_pixel(x, y, {static_cast<std::uint8_t>(values[y][x]), 0, 0, 255});
        }
    }
    return surface;
}

std::vector<std::vector<int>> reds(const SurfaceView& surface) {
    std::vector<std::vector<int>> values(surface.height());
    for (int y = 0; y < surface.height(); ++y) {
        for (int x = 0; x < surface.width(); ++x) values[y].push_back(surface.pixel(x, y).r);
    }
    return values;
}

Surface random_surface(std::mt19937& engine, int width, int height, PixelFormat format) {
    Surface surface = Surface::create(width, height, format);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto word = static_cast<std::uint32_t>(engine());
            surface.set_pixel(x, y, unpack(word));
        }
    }
    return surface;
}

TEST(ScaleNearest, PicksFloorOfIndexTimesRatio) {
    const Surface source =
        red_rows({{0, 10, 20, 30, 40}, {50, 60, 70, 80, 90}}, PixelFormat::Opaque);
    // x: floor(i * 5 / 3) = 0, 1, 3; y: floor(j * 2 / 5) = 0, 0, 0, 1, 1.
    const Surface result = scale(source, 3, 5, ScaleFilter::Nearest);
    EXPECT_EQ(reds(result),
              (std::vector<std::vector<int>>{
                  {0, 10, 30}, {0, 10, 30}, {0, 10, 30}, {50, 60, 80}, {50, 60, 80}}));
}

TEST(ScaleSmooth, ShrinkAveragesTheCoveredPixels) {
    const Surface source = red_rows({{10, 20, 31, 41, 10, 21}}, PixelFormat::Opaque);
    // 6 -> 3: pairs; 15.5 rounds half up to 16.
    EXPECT_EQ(reds(scale(source, 3, 1, ScaleFilter::Smooth)),
              (std::vector<std::vector<int>>{{15, 36, 16}}));
    // 3 -> 2: output 0 covers [0, 1.5): weights 2/3 and 1/3, 170 and 85 of 255;
    // output 1 is 255 / 3 + 90 * 2 / 3 = 145.
    const Surface three = red_rows({{0, 255, 90}}, PixelFormat::Opaque);
    EXPECT_EQ(reds(scale(three, 2, 1, ScaleFilter::Smooth)),
              (std::vector<std::vector<int>>{{85, 145}}));
}

TEST(ScaleSmooth, GrowInterpolatesBetweenNeighboursAndClampsAtTheEdges) {
    const Surface source = red_rows({{0, 200}}, PixelFormat::Opaque);
    // Samples at -0.25 (clamped), 0.25, 0.75 and 1.25 (clamped).
    EXPECT_EQ(reds(scale(source, 4, 1, ScaleFilter::Smooth)),
              (std::vector<std::vector<int>>{{0, 50, 150, 200}}));
    // A single source pixel is repeated.
    const Surface single = red_rows({{77}}, PixelFormat::Opaque);
    EXPECT_EQ(reds(scale(single, 3, 2, ScaleFilter::Smooth)),
              (std::vector<std::vector<int>>{{77, 77, 77}, {77, 77, 77}}));
}

TEST(ScaleSmooth, TreatsEachAxisOnItsOwn) {
    // Width 4 -> 2 (pair averages) while height 2 -> 4 (interpolation); the
    // vertical pass runs first and rounds, then the horizontal one.
    const Surface source = red_rows({{0, 0, 100, 100}, {200, 200, 40, 60}}, PixelFormat::Opaque);
    // Columns after the vertical pass: (0 50 150 200) twice, (100 85 55 40), (100 90 70 60).
    EXPECT_EQ(reds(scale(source, 2, 4, ScaleFilter::Smooth)),
              (std::vector<std::vector<int>>{{0, 100}, {50, 88}, {150, 63}, {200, 50}}));
}

TEST(ScaleSmooth, EqualSizesCopyExactly) {
    std::mt19937 engine(3);
    const Surface source = random_surface(engine, 13, 7, PixelFormat::Alpha);
    const Surface result = scale(source, 13, 7, ScaleFilter::Smooth);
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 13; ++x) ASSERT_EQ(result.pixel(x, y), source.pixel(x, y));
    }
}

TEST(ScaleSmooth, ResultCarriesFormatAndSurfaceAlpha) {
    Surface source = Surface::create(4, 4, PixelFormat::Alpha);
    source.set_alpha(90);
    for (ScaleFilter filter : {ScaleFilter::Nearest, ScaleFilter::Smooth}) {
        const Surface result = scale(source, 3, 5, filter);
        EXPECT_EQ(result.width(), 3);
        EXPECT_EQ(result.height(), 5);
        EXPECT_EQ(result.format(), PixelFormat::Alpha);
        EXPECT_EQ(result.alpha(), 90);
    }
    EXPECT_EQ(scale(source, 0, 3, ScaleFilter::Smooth).width(), 0);
}

// The documented weights, worked out here from the overlaps themselves, in
// exact rationals: round(n / d) halves up is floor((2n + d) / 2d).
struct Taps {
    int first;
    std::vector<int> weights;
};

long long round_half_up(long long numerator, long long denominator) {
    return (2 * numerator + denominator) / (2 * denominator);
}

Taps documented_taps(int source_length, int output_length, int i) {
    const long long s = source_length;
    const long long d = output_length;
    if (d == s) return {i, {SCALE_WEIGHT_ONE}};
    if (d > s) {
        if (s == 1) return {0, {SCALE_WEIGHT_ONE}};
        // The sample (i + 0.5) * s / d - 0.5 as a numerator over 2d, clamped to [0, s - 1].
        long long position = (2 * i + 1) * s - d;
        position = std::clamp(position, 0LL, 2 * d * (s - 1));
        const long long first = std::min(position / (2 * d), s - 2);
        const int upper =
            static_cast<int>(round_half_up((position - first * 2 * d) * SCALE_WEIGHT_ONE, 2 * d));
        return {static_cast<int>(first), {SCALE_WEIGHT_ONE - upper, upper}};
    }
    // Output pixel i covers [i * s / d, (i + 1) * s / d): in units of 1 / d,
    // [i * s, (i + 1) * s), and source pixel k covers [k * d, (k + 1) * d).
    const long long begin = i * s;
    const long long end = (i + 1) * s;
    Taps taps{static_cast<int>(begin / d), {}};
    std::vector<long long> overlaps;
    for (long long k = taps.first; k * d < end; ++k) {
        overlaps.push_back(std::min(end, (k + 1) * d) - std::max(begin, k * d));
    }
    int sum = 0;
    std::size_t largest = 0;
    for (std::size_t k = 0; k < overlaps.size(); ++k) {
        taps.weights.push_back(static_cast<int>(round_half_up(overlaps[k] * SCALE_WEIGHT_ONE, s)));
        sum += taps.weights.back();
        if (overlaps[k] > overlaps[largest]) largest = k;
    }
    taps.weights[largest] += SCALE_WEIGHT_ONE - sum;
    return taps;
}

std::uint32_t weighted(const std::vector<std::uint32_t>& line, const Taps& taps) {
    std::uint32_t result = 0;
    for (int channel = 0; channel < 4; ++channel) {
        int sum = 0;
        for (std::size_t k = 0; k < taps.weights.size(); ++k) {
            sum +=
                taps.weights[k] * static_cast<int>((line[taps.first + k] >> (8 * channel)) & 0xFF);
        }
        // Rounded to nearest, halves up: round(sum / 255).
        const int rounded = (2 * sum + SCALE_WEIGHT_ONE) / (2 * SCALE_WEIGHT_ONE);
        result |= static_cast<std::uint32_t>(rounded) << (8 * channel);
    }
    return result;
}

// The two passes as scale.h states them, one pixel at a time.
std::vector<std::uint32_t> documented_scale(const SurfaceView& source, int width, int height) {
    const int sw = source.width();
    const int sh = source.height();
    std::vector<std::uint32_t> tall(static_cast<std::size_t>(sw) * height);
    for (int x = 0; x < sw; ++x) {
        std::vector<std::uint32_t> column;
        for (int y = 0; y < sh; ++y) column.push_back(source.row(y)[x]);
        for (int y = 0; y < height; ++y)
            tall[y * sw + x] = weighted(column, documented_taps(sh, height, y));
    }
    std::vector<std::uint32_t> result;
    for (int y = 0; y < height; ++y) {
        const std::vector<std::uint32_t> line(tall.begin() + y * sw, tall.begin() + (y + 1) * sw);
        for (int x = 0; x < width; ++x)
            result.push_back(weighted(line, documented_taps(sw, width, x)));
    }
    return result;
}

std::vector<std::uint32_t> words(const SurfaceView& surface) {
    std::vector<std::uint32_t> result;
    for (int y = 0; y < surface.height(); ++y) {
        result.insert(result.end(), surface.row(y), surface.row(y) + surface.width());
    }
    return result;
}

TEST(ScaleSmooth, MatchesTheDocumentedArithmeticOnRandomPixels) {
    // Shrinks by up to 5x, grows, mixed axes, the camera's mild shrinks and
    // its shrinks by nearly 2, at widths that leave every tail length of the
    // vector passes.
    const int sizes[][4] = {{40, 30, 33, 25}, {45, 9, 37, 17}, {64, 20, 8, 4},   {9, 31, 40, 35},
                            {100, 7, 20, 21}, {17, 17, 61, 3}, {1, 5, 19, 2},    {5, 1, 2, 9},
                            {77, 50, 64, 41}, {250, 3, 49, 3}, {24, 24, 24, 25}, {26, 12, 26, 5},
                            {66, 5, 33, 4},   {130, 6, 67, 3}, {97, 4, 50, 4}};
    std::mt19937 engine(17);
    for (const auto& size : sizes) {
        const Surface source = random_surface(engine, size[0], size[1], PixelFormat::Alpha);
        Surface result = Surface::create(size[2], size[3], PixelFormat::Alpha);
        scale_into(source, result, ScaleFilter::Smooth);
        EXPECT_EQ(words(result), documented_scale(source, size[2], size[3]))
            << size[0] << "x" << size[1] << " -> " << size[2] << "x" << size[3];
    }
}

TEST(ScaleSmooth, PublishedTapsAreTheDocumentedOnes) {
    const int lengths[][2] = {{2485, 1920}, {1969, 1280}, {1108, 2160}, {7, 3}, {3, 7}, {5, 5}};
    for (const auto& [source_length, output_length] : lengths) {
        const std::vector<ScaleTaps> taps = smooth_taps(source_length, output_length);
        ASSERT_EQ(taps.size(), static_cast<std::size_t>(output_length));
        for (int i = 0; i < output_length; ++i) {
            const Taps expected = documented_taps(source_length, output_length, i);
            EXPECT_EQ(taps[i].first, expected.first);
            EXPECT_EQ(std::vector<int>(taps[i].weights.begin(), taps[i].weights.end()),
                      expected.weights)
                << source_length << " -> " << output_length << " at " << i;
        }
    }
}

TEST(Scaler, ReusedAcrossChangingSizesMatchesAFreshScale) {
    std::mt19937 engine(5);
    const Surface painting = random_surface(engine, 90, 60, PixelFormat::Opaque);
    Scaler scaler;
    // Each axis keeps its tables while its lengths stay: sizes change along
    // both axes, along one only, and not at all.
    const int crops[][4] = {{3, 2, 80, 50}, {3, 2, 80, 50},  {0, 0, 61, 37}, {2, 1, 80, 37},
                            {2, 1, 80, 52}, {10, 5, 79, 52}, {0, 0, 90, 60}, {3, 2, 80, 50},
                            {1, 1, 64, 50}, {1, 1, 64, 36}};
    for (const auto& crop : crops) {
        const SurfaceView view = painting.view().sub({crop[0], crop[1], crop[2], crop[3]});
        const Surface reused = Surface::create(64, 36, PixelFormat::Opaque);
        const Surface fresh = Surface::create(64, 36, PixelFormat::Opaque);
        scaler.scale(view, reused);
        scale_into(view, fresh, ScaleFilter::Smooth);
        EXPECT_EQ(words(reused), words(fresh)) << crop[2] << "x" << crop[3];
    }
}

TEST(Scaler, VeilMatchesBlittingASolidSurfaceAfterwards) {
    std::mt19937 engine(9);
    const Surface painting = random_surface(engine, 50, 30, PixelFormat::Opaque);
    // Widths that shrink mildly, by about 2 and steeply (past the permute
    // layout), that grow, and that copy, each leaving a tail after the whole
    // vector blocks.
    const std::pair<int, int> sizes[] = {{37, 21}, {50, 30}, {61, 9}, {26, 17}, {9, 31}, {43, 30}};
    for (const std::uint8_t alpha : std::vector<std::uint8_t>{1, 84, 120, 255}) {
        for (const auto& [width, height] : sizes) {
            for (const Rgb color : {Rgb{198, 208, 222}, Rgb{0, 255, 7}}) {
                Scaler scaler;
                const Surface veiled = Surface::create(width, height, PixelFormat::Opaque);
                scaler.scale(painting, veiled, {color, alpha});
                const Surface expected = Surface::create(width, height, PixelFormat::Opaque);
                scale_into(painting, expected, ScaleFilter::Smooth);
                Surface veil = Surface::create(width, height, PixelFormat::Opaque);
                veil.fill(color);
                blit(veil.view().with_alpha(alpha), expected, 0, 0);
                EXPECT_EQ(words(veiled), words(expected))
                    << int{alpha} << " " << width << " " << int{color.r};
            }
        }
    }
}

TEST(Scaler, BandByBandMatchesTheWholeScale) {
    std::mt19937 engine(11);
    const Surface painting = random_surface(engine, 70, 45, PixelFormat::Opaque);
    // Output sizes that shrink, grow and copy along each axis; bands of one
    // row, of an odd height that leaves a short last band, and taller than
    // the output. One scaler serves every band and every size, so tables
    // carried between bands and between sizes are checked too.
    const std::pair<int, int> sizes[] = {{53, 31}, {70, 45}, {97, 64}, {70, 19}, {29, 45}};
    Scaler banded;
    for (const std::uint8_t alpha : std::vector<std::uint8_t>{0, 84}) {
        for (const auto& [width, height] : sizes) {
            const Surface whole = Surface::create(width, height, PixelFormat::Opaque);
            Scaler scaler;
            scaler.scale(painting, whole, {Rgb{198, 208, 222}, alpha});
            for (const int rows : {1, 7, 16, height + 5}) {
                Surface in_bands = Surface::create(width, height, PixelFormat::Opaque);
                // Rows outside a band must stay as they were.
                in_bands.fill(Rgba{1, 2, 3, 255});
                for (int top = 0; top < height; top += rows) {
                    banded.scale(painting, in_bands, {Rgb{198, 208, 222}, alpha},
                                 {0, top, width, rows});
                    for (int y = top + rows; y < height; ++y) {
                        for (int x = 0; x < width; ++x) {
                            ASSERT_EQ(in_bands.pixel(x, y), (Rgba{1, 2, 3, 255}))
                                << "row " << y << " written by the band at " << top;
                        }
                    }
                }
                EXPECT_EQ(words(in_bands), words(whole))
                    << width << "x" << height << " in bands of " << rows << ", veil " << int{alpha};
            }
        }
    }
}

TEST(Scaler, StreamedRowByRowMatchesTheWholeScale) {
    std::mt19937 engine(12);
    const Surface painting = random_surface(engine, 70, 45, PixelFormat::Opaque);
    // Shrinking both axes (mildly, and by more than 2 so that runs of rows
    // overlap and skip), one axis copied, growing, and copying.
    const std::pair<int, int> sizes[] = {{53, 31}, {70, 19}, {29, 45}, {9, 4}, {97, 64}, {70, 45}};
    Scaler streamed;
    for (const auto& [width, height] : sizes) {
        const Surface whole = Surface::create(width, height, PixelFormat::Opaque);
        Scaler().scale(painting, whole);
        Surface from_rows = Surface::create(width, height, PixelFormat::Opaque);
        int given = 0;
        streamed.scale_streamed(
            painting.width(), painting.height(),
            [&](std::uint32_t* row) {
                ASSERT_LT(given, painting.height());
                std::copy_n(painting.row(given), painting.width(), row);
                ++given;
            },
            from_rows);
        EXPECT_EQ(words(from_rows), words(whole)) << width << "x" << height;
        EXPECT_EQ(given, painting.height()) << width << "x" << height;
    }
}

TEST(Scaler, SourcesLargerThanTheCachesScaleAsStreamedOnes) {
    // Sources past the size from which the vertical pass prefetches and works
    // a piece of a row at a time: last pieces of 252 and of 3 pixels, whole
    // frames and bands that start partway, against the streamed scale, which
    // holds only a few rows and so never prefetches.
    struct Case {
        int source_width;
        int source_height;
        int width;
        int height;
    };
    std::mt19937 engine(41);
    for (const Case c : {Case{2300, 1000, 1811, 788}, Case{2051, 1100, 1600, 900}}) {
        const Surface painting =
            random_surface(engine, c.source_width, c.source_height, PixelFormat::Opaque);
        Surface expected = Surface::create(c.width, c.height, PixelFormat::Opaque);
        int given = 0;
        Scaler().scale_streamed(
            c.source_width, c.source_height,
            [&](std::uint32_t* row) { std::copy_n(painting.row(given++), c.source_width, row); },
            expected);
        Surface whole = Surface::create(c.width, c.height, PixelFormat::Opaque);
        Scaler().scale(painting, whole);
        EXPECT_EQ(words(whole), words(expected)) << c.source_width << "x" << c.source_height;
        Surface banded = Surface::create(c.width, c.height, PixelFormat::Opaque);
        Scaler scaler;
        for (int top = 0; top < c.height; top += 97) {
            scaler.scale(painting, banded, {}, {0, top, c.width, 97});
        }
        EXPECT_EQ(words(banded), words(expected)) << c.source_width << "x" << c.source_height;
    }
}

// Each output pixel's area average over [start + i * L, start + (i + 1) * L)
// per axis, in real arithmetic: what a SourceArea's byte weights approximate.
std::vector<double> area_weights(double start, double span, int output, int i, int length,
                                 int& first) {
    const double step = span / output;
    const double begin = start + step * i;
    const double end = begin + step;
    first = static_cast<int>(std::floor(begin));
    std::vector<double> weights;
    for (int pixel = first; pixel < end && pixel < length; ++pixel) {
        weights.push_back((std::min(end, pixel + 1.0) - std::max(begin, double(pixel))) / step);
    }
    return weights;
}

TEST(ScalerArea, WholePixelEdgesScaleExactlyAsTheSubView) {
    std::mt19937 engine(5);
    const Surface painting = random_surface(engine, 90, 60, PixelFormat::Opaque);
    const Rect crops[] = {{0, 0, 90, 60}, {7, 3, 61, 40}, {20, 11, 45, 30}, {1, 1, 30, 50}};
    for (const Rect& crop : crops) {
        const Surface expected = Surface::create(40, 25, PixelFormat::Opaque);
        Scaler().scale(painting.view().sub(crop), expected);
        const Surface actual = Surface::create(40, 25, PixelFormat::Opaque);
        Scaler().scale(
            painting,
            SourceArea{double(crop.x), double(crop.y), double(crop.width), double(crop.height)},
            actual, {}, actual.view().bounds());
        EXPECT_EQ(words(actual), words(expected)) << crop.x << "," << crop.y;
    }
}

TEST(ScalerArea, HalfPixelShiftAveragesNeighbours) {
    // Stripes 0, 255, 0, ...: an area shifted by half a pixel at 1:1 covers
    // half of each of two neighbours, so every output pixel is mid-grey;
    // unshifted it copies the stripes.
    std::vector<int> stripes;
    for (int x = 0; x < 24; ++x) stripes.push_back(x % 2 == 0 ? 0 : 255);
    const Surface source = red_rows({stripes, stripes, stripes}, PixelFormat::Opaque);
    const Surface shifted = Surface::create(23, 3, PixelFormat::Opaque);
    Scaler().scale(source, SourceArea{0.5, 0, 23, 3}, shifted, {}, shifted.view().bounds());
    for (int x = 0; x < 23; ++x) EXPECT_NEAR(shifted.pixel(x, 1).r, 127.5, 0.5) << x;
    const Surface unshifted = Surface::create(23, 3, PixelFormat::Opaque);
    Scaler().scale(source, SourceArea{1, 0, 23, 3}, unshifted, {}, unshifted.view().bounds());
    for (int x = 0; x < 23; ++x) EXPECT_EQ(unshifted.pixel(x, 1).r, stripes[x + 1]) << x;
}

TEST(ScalerArea, FractionalAreasFollowTheRealAreaAverage) {
    std::mt19937 engine(9);
    const Surface source = random_surface(engine, 120, 80, PixelFormat::Opaque);
    struct Case {
        SourceArea area;
        int width;
        int height;
    };
    // Mild shrinks, as the camera cuts from its prepared copy; a slight
    // magnification; a strong shrink; an area reaching the source's far edges.
    const Case cases[] = {{{3.37, 2.81, 104.6, 58.9}, 97, 55},
                          {{0.25, 0.75, 40.3, 22.7}, 43, 24},
                          {{10.9, 5.2, 100.5, 70.1}, 31, 20},
                          {{60.6, 40.4, 59.4, 39.6}, 50, 33}};
    Scaler scaler;  // one for every case: the tables must follow the area
    for (const Case& c : cases) {
        const Surface out = Surface::create(c.width, c.height, PixelFormat::Opaque);
        scaler.scale(source, c.area, out, {}, out.view().bounds());
        double worst = 0;
        for (int y = 0; y < c.height; ++y) {
            int row_first = 0;
            const auto rows = area_weights(c.area.y, c.area.height, c.height, y, 80, row_first);
            for (int x = 0; x < c.width; ++x) {
                int column_first = 0;
                const auto columns =
                    area_weights(c.area.x, c.area.width, c.width, x, 120, column_first);
                double red = 0;
                for (std::size_t j = 0; j < rows.size(); ++j) {
                    for (std::size_t i = 0; i < columns.size(); ++i) {
                        red += rows[j] * columns[i] *
                               source.pixel(column_first + int(i), row_first + int(j)).r;
                    }
                }
                worst = std::max(worst, std::abs(out.pixel(x, y).r - red));
            }
        }
        // Byte weights and the two rounded passes stay within 2 of the real average.
        EXPECT_LE(worst, 2.0) << c.area.x << "," << c.area.y << " to " << c.width;
    }
}

TEST(ScalerArea, BandByBandMatchesTheWholeScale) {
    std::mt19937 engine(13);
    const Surface source = random_surface(engine, 100, 70, PixelFormat::Opaque);
    const SourceArea area{4.6, 3.3, 87.7, 49.1};
    const Surface whole = Surface::create(64, 36, PixelFormat::Opaque);
    Scaler().scale(source, area, whole, {Rgb{198, 208, 222}, 60}, whole.view().bounds());
    const Surface banded = Surface::create(64, 36, PixelFormat::Opaque);
    Scaler scaler;
    for (int top = 0; top < 36; top += 7) {
        scaler.scale(source, area, banded, {Rgb{198, 208, 222}, 60}, {0, top, 64, 7});
    }
    EXPECT_EQ(words(banded), words(whole));
}

}  // namespace
}  // namespace gfx
