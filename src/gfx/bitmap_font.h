#pragma once

// A small bitmap font of our own, for the frame-rate readout: 5 × 7 pixel
// glyphs on a 6 × 9 cell (a column and two rows of spacing), drawn at a
// whole-number scale so that every font pixel is a sharp scale × scale
// square at any screen size.
//
//   const gfx::Rect area = gfx::text_extent("FPS: 30.0", 3);
//   gfx::write_text(screen, x, y, "FPS: 30.0", 3, {255, 255, 255, 255});
//
// The glyphs cover what the readout writes: the digits, the capitals of
// "FPS" and "CPU", space and . : % -. Lines break at '\n'. Any other
// character takes a cell and draws nothing.
//
// write_text WRITES its colour into the glyphs' pixels, replacing what was
// there, like the drawing primitives of draw.h; it never blends.

#include <string_view>

#include "gfx/color.h"
#include "gfx/surface.h"

namespace gfx {

inline constexpr int GLYPH_WIDTH = 5;   // font pixels
inline constexpr int GLYPH_HEIGHT = 7;  // font pixels
inline constexpr int CELL_WIDTH = 6;    // font pixels from one glyph's left edge to the next
inline constexpr int CELL_HEIGHT = 9;   // font pixels from one line's top to the next

// Whether `c` has a glyph of its own.
bool has_glyph(char c);

// Whether font pixel (column, row) of `c`'s glyph is set; 0 <= column <
// GLYPH_WIDTH, 0 <= row < GLYPH_HEIGHT.
bool glyph_pixel(char c, int column, int row);

// The rectangle at (0, 0) that `text` covers at `scale`: its longest line's
// cells and its lines, without the spacing after the last column and below
// the last line. Empty for empty text.
Rect text_extent(std::string_view text, int scale);

// Writes the glyphs of `text` with the top-left corner of its first cell at
// (x, y), clipped to `target`; returns the rectangle of pixels written.
// `scale` must be at least 1.
Rect write_text(const SurfaceView& target, int x, int y, std::string_view text, int scale,
                Rgba color);

}  // namespace gfx
