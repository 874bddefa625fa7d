#include "gfx/bitmap_font.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx/surface.h"

namespace gfx {
namespace {

constexpr Rgba INK{250, 240, 230, 255};
constexpr Rgba PAPER{10, 20, 30, 255};

Surface paper(int width, int height) {
    Surface surface = Surface::create(width, height, PixelFormat::Opaque);
    surface.fill(PAPER);
    return surface;
}

// The surface as rows of '#' (ink) and '.' (paper); anything else is '?'.
std::vector<std::string> picture(const SurfaceView& surface) {
    std::vector<std::string> rows;
    for (int y = 0; y < surface.height(); ++y) {
        std::string row;
        for (int x = 0; x < surface.width(); ++x) {
            const Rgba pixel = surface.pixel(x, y);
            // A pixel of neither colour becomes '?', which no expected picture contains, so a
            // wrong or blended colour fails the comparison.
            row.push_back(pixel == INK ? '#' : pixel == PAPER ? '.' : '?');
        }
        rows.push_back(row);
    }
    return rows;
}

TEST(BitmapFontTest, WritesTheGlyphsPixelsAndTheNextCellSixColumnsOn) {
    // The const Surface is still drawn on: constness here does not protect the pixels. The 13 by 9
    // size leaves a one-pixel border of paper around the 11 by 7 text, so a stray pixel there
    // would show.
    const Surface surface = paper(13, 9);
    const Rect written = write_text(surface, 1, 1, "4%", 1, INK);
    const std::vector<std::string> expected = {
        ".............",  //
        "....#..##....",  //
        "...##..##..#.",  //
        "..#.#.....#..",  //
        ".#..#....#...",  //
        ".#####..#....",  //
        "....#..#..##.",  //
        "....#.....##.",  //
        ".............",
    };
    EXPECT_EQ(picture(surface), expected);
    EXPECT_EQ(written, (Rect{1, 1, 11, 7}));
}

TEST(BitmapFontTest, EachFontPixelBecomesAScaleSquare) {
    const std::string text = "FPS: 29.9\nCPU: 11.4%-";
    const Rect small = text_extent(text, 1);
    // The surface is exactly as large as the text's extent and the text starts at 0, 0, so
    // clipping cannot hide a difference between scales.
    const Surface one = paper(small.width, small.height);
    write_text(one, 0, 0, text, 1, INK);
    for (const int scale : {2, 3, 6}) {
        SCOPED_TRACE(scale);
        const Surface scaled = paper(small.width * scale, small.height * scale);
        const Rect written = write_text(scaled, 0, 0, text, scale, INK);
        EXPECT_EQ(written, text_extent(text, scale));
        for (int y = 0; y < scaled.height(); ++y) {
            for (int x = 0; x < scaled.width(); ++x) {
                // Integer division maps a whole square back to one font pixel: at scale 3, columns
                // 3 to 5 all read column 1 of the unscaled drawing.
                ASSERT_EQ(scaled.pixel(x, y), one.pixel(x / scale, y / scale)) << x << ", " << y;
            }
        }
    }
}

TEST(BitmapFontTest, ExtentCoversTheLongestLineAndEveryLine) {
    struct Case {
        std::string text;
        int scale;
        Rect extent;
    };
    // A line of n characters is 6n - 1 columns wide, as no gap follows the last one. The ten
    // characters of "CPU: 11.4%" give 59 columns and two lines give 9 + 7 = 16 rows, so scale 2
    // yields 118 by 32. A trailing newline adds a line's height, but text without any characters
    // to draw has an empty extent.
    const Case cases[] = {
        {"", 1, {}},
        {"\n", 1, {}},
        {"1", 1, {0, 0, 5, 7}},
        {"12", 1, {0, 0, 11, 7}},
        {"12", 3, {0, 0, 33, 21}},
        {"1\n123", 1, {0, 0, 17, 16}},
        {"FPS: 29.9\nCPU: 11.4%", 2, {0, 0, 118, 32}},
        {"1\n", 1, {0, 0, 5, 16}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text_extent(c.text, c.scale), c.extent) << c.text << " at " << c.scale;
    }
}

TEST(BitmapFontTest, SecondLineStartsNineRowsBelowAtTheFirstLinesLeftEdge) {
    const Surface surface = paper(12, 17);
    write_text(surface, 0, 0, "-\n.-", 1, INK);
    const std::vector<std::string> rows = picture(surface);
    EXPECT_EQ(rows[3], "#####.......");
    // The second line's top is row 9, so the dash, on glyph row 3, lands on row 12, and its cell
    // begins at column 6.
    EXPECT_EQ(rows[12], "......#####.");
    EXPECT_EQ(rows[14], ".##.........");
    EXPECT_EQ(rows[15], ".##.........");
}

TEST(BitmapFontTest, ClipsToTheSurfaceAndReportsOnlyWhatItWrote) {
    const Surface surface = paper(8, 8);
    // "8" at (-2, -3): only its lower-right part lands on the surface.
    const Rect written = write_text(surface, -2, -3, "8", 1, INK);
    const Surface whole = paper(5, 7);
    write_text(whole, 0, 0, "8", 1, INK);
    Rect inked;
    for (int y = 0; y < surface.height(); ++y) {
        for (int x = 0; x < surface.width(); ++x) {
            // Surface pixel (x, y) shows glyph pixel (x + 2, y + 3), so only columns 0 to 2 and
            // rows 0 to 3 can hold ink.
            const bool in_glyph = x + 2 < 5 && y + 3 < 7;
            const Rgba expected = in_glyph ? whole.pixel(x + 2, y + 3) : PAPER;
            ASSERT_EQ(surface.pixel(x, y), expected) << x << ", " << y;
            if (expected == INK) inked = unite(inked, {x, y, 1, 1});
        }
    }
    EXPECT_EQ(written, inked);
    EXPECT_TRUE(write_text(surface, 8, 0, "8", 1, INK).empty());
    // At scale 4 the glyph is 28 rows tall, so it ends on row -1, just above the surface.
    EXPECT_TRUE(write_text(surface, 0, -28, "8", 4, INK).empty());
}

TEST(BitmapFontTest, CharacterWithoutAGlyphTakesACellAndDrawsNothing) {
    const Surface surface = paper(17, 7);
    write_text(surface, 0, 0, "-x-", 1, INK);
    EXPECT_FALSE(has_glyph('x'));
    // The seven dots are the gap after the first dash, the five empty columns of 'x' and the gap
    // after it.
    EXPECT_EQ(picture(surface)[3], "#####.......#####");
}

TEST(BitmapFontTest, ReadoutCharactersHaveGlyphsThatAllDiffer) {
    const std::string characters = "0123456789CFPSU.:%-";
    for (const char c : characters) EXPECT_TRUE(has_glyph(c)) << c;
    for (std::size_t i = 0; i < characters.size(); ++i) {
        for (std::size_t j = i + 1; j < characters.size(); ++j) {
            bool differ = false;
            for (int row = 0; row < GLYPH_HEIGHT; ++row) {
                for (int column = 0; column < GLYPH_WIDTH; ++column) {
                    // One differing pixel is enough to tell a pair apart.
                    differ |= glyph_pixel(characters[i], column, row) !=
                              glyph_pixel(characters[j], column, row);
                }
            }
            EXPECT_TRUE(differ) << characters[i] << " and " << characters[j];
        }
    }
}

}  // namespace
}  // namespace gfx
