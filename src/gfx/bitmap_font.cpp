/*
 * Draws text from a fixed table of glyph bitmaps and measures it beforehand. Every lookup goes
 * through one search of that table, so a character missing from it is blank in each function that
 * asks. Measuring and drawing step by the same cell sizes and break lines at the same character,
 * and the two must change together or text will no longer fit the area reserved for it. No state
 * is kept between calls.
 */
#include "gfx/bitmap_font.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>

namespace gfx {

namespace {

struct Glyph {
    char character;
    // Row by row from the top; bit 4 is the leftmost column.
    std::array<std::uint8_t, GLYPH_HEIGHT> rows;
};

// Drawn on the 5 × 7 grid with the round, open shapes of a terminal font,
// so that 3, 5, 6, 8 and 9 stay apart even at scale 1.
constexpr Glyph GLYPHS[] = {
    {'0', {0b01110, 0b10001, 0b10011, 0b10101, 0b11001, 0b10001, 0b01110}},
    {'1', {0b00100, 0b01100, 0b00100, 0b00100, 0b00100, 0b00100, 0b01110}},
    {'2', {0b01110, 0b10001, 0b00001, 0b00010, 0b00100, 0b01000, 0b11111}},
    {'3', {0b11111, 0b00010, 0b00100, 0b00010, 0b00001, 0b10001, 0b01110}},
    {'4', {0b00010, 0b00110, 0b01010, 0b10010, 0b11111, 0b00010, 0b00010}},
    {'5', {0b11111, 0b10000, 0b11110, 0b00001, 0b00001, 0b10001, 0b01110}},
    {'6', {0b00110, 0b01000, 0b10000, 0b11110, 0b10001, 0b10001, 0b01110}},
    {'7', {0b11111, 0b00001, 0b00010, 0b00100, 0b01000, 0b01000, 0b01000}},
    {'8', {0b01110, 0b10001, 0b10001, 0b01110, 0b10001, 0b10001, 0b01110}},
    {'9', {0b01110, 0b10001, 0b10001, 0b01111, 0b00001, 0b00010, 0b01100}},
    {'C', {0b01110, 0b10001, 0b10000, 0b10000, 0b10000, 0b10001, 0b01110}},
    {'F', {0b11111, 0b10000, 0b10000, 0b11110, 0b10000, 0b10000, 0b10000}},
    {'P', {0b11110, 0b10001, 0b10001, 0b11110, 0b10000, 0b10000, 0b10000}},
    {'S', {0b01111, 0b10000, 0b10000, 0b01110, 0b00001, 0b00001, 0b11110}},
    {'U', {0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b01110}},
    {'.', {0b00000, 0b00000, 0b00000, 0b00000, 0b00000, 0b01100, 0b01100}},
    {':', {0b00000, 0b01100, 0b01100, 0b00000, 0b01100, 0b01100, 0b00000}},
    {'%', {0b11000, 0b11001, 0b00010, 0b00100, 0b01000, 0b10011, 0b00011}},
    {'-', {0b00000, 0b00000, 0b00000, 0b11111, 0b00000, 0b00000, 0b00000}},
};

// Scans the table linearly and returns a pointer into it, or nullptr for a character without an
// entry. Space has no entry, so it takes the same path as an unknown character.
const Glyph* find_glyph(char c) {
    for (const Glyph& glyph : GLYPHS) {
        if (glyph.character == c) return &glyph;
    }
    return nullptr;
}

}  // namespace

bool has_glyph(char c) { return find_glyph(c) != nullptr; }

bool glyph_pixel(char c, int column, int row) {
    assert(column >= 0 && column < GLYPH_WIDTH && row >= 0 && row < GLYPH_HEIGHT);
    const Glyph* glyph = find_glyph(c);
    // Shifting by 4 - column brings the wanted bit to the bottom: column 0 shifts by 4 and column
    // 4 by 0. A missing glyph reads as unset everywhere.
    return glyph != nullptr && (glyph->rows[row] >> (GLYPH_WIDTH - 1 - column) & 1) != 0;
}

Rect text_extent(std::string_view text, int scale) {
    assert(scale >= 1);
    if (text.empty()) return {};
    int lines = 1;
    int longest = 0;
    int current = 0;
    for (const char c : text) {
        if (c == '\n') {
            ++lines;
            current = 0;
        } else {
            // Only the longest line sets the width, so the running count restarts at each line
            // break.
            longest = std::max(longest, ++current);
        }
    }
    // Text made only of line breaks has no cells and is as empty as no text.
    if (longest == 0) return {};
    // The spacing after the last column and line is taken off before scaling. "FPS: 30.0" at scale
    // 3 gives (9 * 6 - 1) * 3 = 159 by (9 - 2) * 3 = 21. A trailing line break still adds a line
    // to the height.
    return {0, 0, (longest * CELL_WIDTH - (CELL_WIDTH - GLYPH_WIDTH)) * scale,
            (lines * CELL_HEIGHT - (CELL_HEIGHT - GLYPH_HEIGHT)) * scale};
}

Rect write_text(const SurfaceView& target, int x, int y, std::string_view text, int scale,
                Rgba color) {
    assert(scale >= 1);
    Rect written;
    int cell_x = x;
    int cell_y = y;
    for (const char c : text) {
        if (c == '\n') {
            cell_x = x;
            cell_y += CELL_HEIGHT * scale;
            continue;
        }
        if (const Glyph* glyph = find_glyph(c)) {
            for (int row = 0; row < GLYPH_HEIGHT; ++row) {
                for (int column = 0; column < GLYPH_WIDTH; ++column) {
                    if ((glyph->rows[row] >> (GLYPH_WIDTH - 1 - column) & 1) == 0) continue;
                    const Rect square{cell_x + column * scale, cell_y + row * scale, scale, scale};
                    // Each font pixel is clipped by itself, so a glyph half outside the target
                    // still draws its visible part.
                    const Rect clipped = intersect(square, target.bounds());
                    if (clipped.empty()) continue;
                    target.fill_rect(clipped, color);
                    // Grows only by squares really drawn, so the result can be smaller than
                    // text_extent: a lone '-' at scale 1 yields 5 × 1 at (x, y + 3).
                    written = unite(written, clipped);
                }
            }
        }
        // Advances for characters without a glyph too, which keeps later ones in their columns.
        cell_x += CELL_WIDTH * scale;
    }
    return written;
}

}  // namespace gfx
