#pragma once

// Resampling a surface to another size. The result has the source's format
// and surface-wide alpha.
//
//   ScaleFilter::Nearest  output pixel i takes source pixel floor(i * S / D)
//                         on each axis (S source length, D output length).
//   ScaleFilter::Smooth   each axis on its own, in two passes: the vertical
//                         pass first (source rows to output rows, at the
//                         source's width), then the horizontal pass.
//     shrinking axis  area average: output pixel i covers the source interval
//                     [i * S / D, (i + 1) * S / D); each source pixel's weight
//                     is its overlap with that interval.
//     growing axis    bilinear: the sample lies at (i + 0.5) * S / D - 0.5,
//                     clamped to [0, S - 1], between its two neighbours.
//     equal length    the axis is copied.
//   Weights are integers summing to SCALE_WEIGHT_ONE = 255 per output pixel:
//   each real weight w / total becomes round(w / total * 255), then the
//   largest one (the first of equals) absorbs the rounding remainder so that
//   they sum to exactly 255; a growing axis's pair is (255 - u, u) with
//   u = round(fraction * 255). These rounds are to nearest, halves up, worked
//   in exact integer arithmetic (overlaps and positions are rationals over
//   D or 2D). Each pass rounds every channel, alpha included, to 8 bits:
//   div255(sum(weight * value)), that is round(x / 255) as in pixel_ops.h.
//   Byte weights let the vector passes multiply and add two taps in one
//   instruction; a tap whose share is under 1/510 weighs nothing, so an axis
//   shrunk by more than about 500 times averages only part of what each
//   output pixel covers.
//
// A SourceArea scales a rectangle of the source given in real pixel
// coordinates, so a crop defined on a larger original can be cut from a
// smaller copy of it where it falls between the copy's pixels. Each output
// pixel i along an axis covers [start + i * L, start + (i + 1) * L) with
// L = length / D, and each source pixel weighs its overlap with that interval
// (an area average, also where L is below 1), rounded to byte weights as
// above; the overlaps are worked out in double precision. An area whose
// edges are whole pixels scales exactly as the sub-view it spans.
//
// A Scaler keeps the weight tables and a one-row scratch buffer between calls,
// so scaling a stream of frames allocates nothing once it has seen the sizes:
//
//   gfx::Scaler scaler;                      // one per stream of frames
//   scaler.scale(painting.view().sub(crop), screen);

#include <cstdint>
#include <functional>
#include <vector>

#include "gfx/surface.h"

namespace gfx {

enum class ScaleFilter : std::uint8_t { Nearest, Smooth };

inline constexpr int SCALE_WEIGHT_ONE = 255;

// The source taps of one output pixel along one axis.
struct ScaleTaps {
    int first = 0;                      // first source index
    std::vector<std::int32_t> weights;  // one per source index from `first` on
};

// The smooth filter's taps for an axis of `source_length` resampled to `output_length`.
std::vector<ScaleTaps> smooth_taps(int source_length, int output_length);

Surface scale(const SurfaceView& source, int width, int height, ScaleFilter filter);
// Resamples `source` to fill `destination` exactly (its own size); the
// destination must have the source's format and must not overlap it.
void scale_into(const SurfaceView& source, const SurfaceView& destination, ScaleFilter filter);

// A solid colour laid over each output row of an opaque destination as soon
// as the row is scaled, while it is still in cache: the same pixels as
// scaling first and then blitting an opaque surface filled with `color`, with
// surface-wide alpha `alpha`, over the whole result.
struct Veil {
    Rgb color;
    std::uint8_t alpha = 0;  // 0: no veil
};

// A rectangle of a source surface in real pixel coordinates; it must lie
// within the source.
struct SourceArea {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// The smooth filter with reusable tables and scratch. Each axis's tables are
// rebuilt whenever its (source length, destination length) pair differs from
// the previous call's, into buffers that keep their capacity.
class Scaler {
  public:
    // As scale_into(source, destination, ScaleFilter::Smooth), then the veil.
    void scale(const SurfaceView& source, const SurfaceView& destination, Veil veil = {});
    // The same, but only the destination rows that `band` spans (the band is
    // as wide as the destination): each output row depends only on its own
    // index, so scaling a frame band by band writes the same pixels as
    // scaling it whole, and the tables carry over from band to band.
    void scale(const SurfaceView& source, const SurfaceView& destination, Veil veil,
               const Rect& band);
    // The rows of `band` of `area` of `source` scaled to fill `destination`,
    // then the veil. The tables are rebuilt whenever an axis's area moves.
    void scale(const SurfaceView& source, const SourceArea& area, const SurfaceView& destination,
               Veil veil, const Rect& band);

    // A source that arrives row by row, top to bottom (from a decoder),
    // scaled to fill `destination`: `next_row` writes the next source row,
    // `source_width` pixels, where it is told. Only the few source rows an
    // output row needs at once are held, never the whole source. Writes the
    // same pixels as scale(source, destination).
    void scale_streamed(int source_width, int source_height,
                        const std::function<void(std::uint32_t*)>& next_row,
                        const SurfaceView& destination);

  private:
    // One axis of the source as the tables see it: `length` whole pixels,
    // of which output pixels cover [start, start + span); whole when start
    // is 0 and span is length.
    struct AxisArea {
        int length = -1;
        double start = 0;
        double span = 0;
        bool operator==(const AxisArea&) const = default;
    };

    void scale_area(const SurfaceView& source, AxisArea columns, AxisArea rows,
                    const SurfaceView& destination, Veil veil, const Rect& band);
    void plan(AxisArea columns, AxisArea rows, int width, int height);
    void plan_rows();
    void plan_columns();
    // The parts of plan_columns: each column's taps (returns how many source
    // pixels they read), the vector layout they allow, and that layout's
    // tables (each returns how many source pixels its kernel reads).
    int plan_column_taps();
    void choose_column_layout();
    int lay_out_shuffled_quads();
    int lay_out_permuted_quads();
    void lay_out_quad_weights();

    AxisArea columns_;
    AxisArea rows_;
    int width_ = -1;
    int height_ = -1;

    // Vertical pass: the first row_count_[y] of row_taps_ weights per output
    // row y, from source row row_first_[y] on.
    int row_taps_ = 0;
    std::vector<std::int32_t> row_first_;
    std::vector<std::int32_t> row_count_;
    std::vector<std::uint8_t> row_weights_;
    std::vector<const std::uint32_t*> row_pointers_;
    std::vector<const std::uint32_t*> piece_pointers_;  // row_pointers_ moved along a row

    // Horizontal pass, in the layout of kernels::ColumnTaps.
    int column_taps_ = 0;
    int column_blocks_ = 0;
    bool column_shuffled_ = false;
    std::vector<std::int32_t> column_first_;
    std::vector<std::uint8_t> column_weights_;
    std::vector<std::int32_t> quad_first_;
    std::vector<std::int32_t> quad_lanes_;
    std::vector<std::uint8_t> quad_weights_;
    std::vector<std::uint8_t> quad_shuffles_;

    // One vertically filtered row, padded so the horizontal pass may read past
    // the source's width (those pixels are zero and weigh nothing).
    std::vector<std::uint32_t> scratch_;
};

}  // namespace gfx
