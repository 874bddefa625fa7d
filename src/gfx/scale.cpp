#include "gfx/scale.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

#include "gfx/blend_kernels.h"
#include "gfx/kernel_set.h"
#include "gfx/scale_kernels.h"

namespace gfx {

namespace {

// round(numerator / denominator), halves up, for non-negative operands.
std::int64_t rounded_ratio(std::int64_t numerator, std::int64_t denominator) {
    return (2 * numerator + denominator) / (2 * denominator);
}

// Multiplies a 16-bit pair of weights into one copy per channel (little-endian).
constexpr std::uint64_t PER_CHANNEL = 0x0001000100010001;

// The source size, in bytes, from which the vertical pass prefetches its
// rows. Below it, as for the copy a 1280 x 720 screen samples (6 MB), the
// source stays in the caches from frame to frame and prefetching only costs;
// above it (13 MB at 1920 x 1080, 33 MB at 3840 x 2160) it saved 10 and 20 %
// of the camera's time on the shared machines we measured on.
constexpr std::size_t PREFETCH_FROM = std::size_t{8} << 20;

// The most taps any output pixel of an axis can have: an interval of S / D
// source pixels touches at most ceil(S / D) + 1 of them.
int tap_bound(int source_length, int output_length) {
    if (output_length < source_length) {
        return (source_length + output_length - 1) / output_length + 1;
    }
    return output_length > source_length && source_length > 1 ? 2 : 1;
}

// The overlaps are whole multiples of 1 / output_length source pixels, so
// the weights come out exactly, free of any floating-point rounding. Only
// the first and last taps can cover part of a source pixel: the ones between
// share `whole`, the weight of a full pixel.
int shrink_taps(int source_length, int output_length, int i, std::uint8_t whole,
                std::uint8_t* weights, int& count) {
    const std::int64_t begin = std::int64_t{i} * source_length;
    const std::int64_t end = begin + source_length;
    const int first = static_cast<int>(begin / output_length);
    const int last = static_cast<int>((end - 1) / output_length);
    count = last - first + 1;
    const auto weight_of = [&](std::int64_t overlap) {
        return static_cast<std::uint8_t>(rounded_ratio(overlap * SCALE_WEIGHT_ONE, source_length));
    };
    const std::int64_t head = std::min(end, std::int64_t{first + 1} * output_length) - begin;
    const std::int64_t tail = end - std::max(begin, std::int64_t{last} * output_length);
    // The overlaps add up to source_length; the largest (the first of equals)
    // absorbs the rounding remainder.
    int sum = 0;
    int largest = 0;
    std::int64_t largest_overlap = 0;
    for (int k = 0; k < count; ++k) {
        const std::int64_t overlap = k == 0 ? head : k == count - 1 ? tail : output_length;
        weights[k] = k == 0 || k == count - 1 ? weight_of(overlap) : whole;
        sum += weights[k];
        if (overlap > largest_overlap) {
            largest_overlap = overlap;
            largest = k;
        }
    }
    weights[largest] = static_cast<std::uint8_t>(weights[largest] + SCALE_WEIGHT_ONE - sum);
    return first;
}

// The sample position (i + 0.5) * S / D - 0.5 is kept as a numerator over 2D.
int grow_taps(int source_length, int output_length, int i, std::uint8_t* weights, int& count) {
    if (source_length == 1) {
        weights[0] = SCALE_WEIGHT_ONE;
        count = 1;
        return 0;
    }
    const std::int64_t denominator = 2 * std::int64_t{output_length};
    const std::int64_t position =
        std::clamp(std::int64_t{2 * i + 1} * source_length - output_length, std::int64_t{0},
                   denominator * (source_length - 1));
    const int first =
        static_cast<int>(std::min<std::int64_t>(position / denominator, source_length - 2));
    const std::int64_t fraction = position - first * denominator;
    const auto upper =
        static_cast<std::uint8_t>(rounded_ratio(fraction * SCALE_WEIGHT_ONE, denominator));
    weights[0] = static_cast<std::uint8_t>(SCALE_WEIGHT_ONE - upper);
    weights[1] = upper;
    count = 2;
    return first;
}

// An area's taps: output pixel i covers [start + i * L, start + (i + 1) * L)
// with L = span / output_length, kept within the source, and each source
// pixel weighs its overlap. Taps that round to nothing at either end are
// dropped, so a pixel boundary that falls a hair inside an interval costs no
// extra tap.
int area_taps(int source_length, double start, double span, int output_length, int bound, int i,
              std::uint8_t* weights, int& count) {
    const double length = static_cast<double>(source_length);
    const double step = span / output_length;
    const double begin = std::clamp(start + step * i, 0.0, length);
    const double end = std::clamp(start + step * (i + 1), begin, length);
    const int first = std::min(static_cast<int>(begin), source_length - 1);
    const int last = std::clamp(static_cast<int>(std::ceil(end)) - 1, first,
                                std::min(source_length - 1, first + bound - 1));
    const double covered = end - begin;
    if (!(covered > 0)) {
        weights[0] = SCALE_WEIGHT_ONE;
        count = 1;
        return first;
    }
    count = last - first + 1;
    int sum = 0;
    int largest = 0;
    double largest_overlap = -1;
    for (int k = 0; k < count; ++k) {
        const int pixel = first + k;
        const double overlap =
            std::min(end, pixel + 1.0) - std::max(begin, static_cast<double>(pixel));
        weights[k] = static_cast<std::uint8_t>(
            std::clamp(overlap / covered * SCALE_WEIGHT_ONE + 0.5, 0.0, 255.0));
        sum += weights[k];
        if (overlap > largest_overlap) {
            largest_overlap = overlap;
            largest = k;
        }
    }
    weights[largest] = static_cast<std::uint8_t>(weights[largest] + SCALE_WEIGHT_ONE - sum);
    int skipped = 0;
    while (count > 1 && weights[skipped] == 0) {
        ++skipped;
        --count;
    }
    while (count > 1 && weights[skipped + count - 1] == 0) --count;
    if (skipped > 0) std::memmove(weights, weights + skipped, static_cast<std::size_t>(count));
    // The horizontal pass reads a fixed number of taps: those past the real
    // ones must weigh nothing.
    std::fill(weights + count, weights + last - first + 1, std::uint8_t{0});
    return first + skipped;
}

// The vertical pass for one output row, a piece at a time, prefetching
// ahead in its rows from `fresh` on (those the previous output row did not
// read). Each output row of a shrink meets about one source row for the
// first time, and a source larger than the caches comes from memory: asking
// for the pieces a little further on while scaling this one keeps the
// processor from waiting at every cache line of it. `pieces` has room for
// `count` pointers.
void scale_rows_prefetching(kernels::ScaleRowsKernel scale_rows, const std::uint32_t* const* rows,
                            const std::uint8_t* weights, int count, int fresh,
                            const std::uint32_t** pieces, std::uint32_t* filtered, int width) {
    constexpr int PIECE = 256;        // pixels
    constexpr int AHEAD = 2 * PIECE;  // pixels
    constexpr int LINE_PIXELS = 16;   // a 64-byte cache line
    for (int x = 0; x < width; x += PIECE) {
        const int ahead_end = std::min(width, x + AHEAD + PIECE);
        for (int k = fresh; k < count; ++k) {
            for (int p = x + AHEAD; p < ahead_end; p += LINE_PIXELS)
                __builtin_prefetch(rows[k] + p);
        }
        for (int k = 0; k < count; ++k) pieces[k] = rows[k] + x;
        scale_rows(pieces, weights, count, filtered + x, std::min(PIECE, width - x));
    }
}

// One axis's taps for every output pixel, worked out in one go: the exact
// rational filter over whole source pixels, or the area filter over a real
// interval.
class AxisTaps {
  public:
    AxisTaps(int source_length, int output_length)
        : source_length_(source_length),
          output_length_(output_length),
          whole_(output_length < source_length
                     ? static_cast<std::uint8_t>(rounded_ratio(
                           std::int64_t{output_length} * SCALE_WEIGHT_ONE, source_length))
                     : std::uint8_t{0}),
          bound_(tap_bound(source_length, output_length)) {}

    AxisTaps(int source_length, double start, double span, int output_length)
        : source_length_(source_length),
          output_length_(output_length),
          whole_(0),
          bound_(static_cast<int>(std::ceil(span / output_length)) + 1),
          fractional_(true),
          start_(start),
          span_(span) {}

    // The most taps any output pixel has.
    int bound() const { return bound_; }

    // Output pixel i's first source index; its `count` weights go to
    // `weights`, which has room for bound() of them.
    int taps(int i, std::uint8_t* weights, int& count) const {
        if (fractional_) {
            return area_taps(source_length_, start_, span_, output_length_, bound_, i, weights,
                             count);
        }
        if (output_length_ < source_length_) {
            return shrink_taps(source_length_, output_length_, i, whole_, weights, count);
        }
        if (output_length_ > source_length_) {
            return grow_taps(source_length_, output_length_, i, weights, count);
        }
        weights[0] = SCALE_WEIGHT_ONE;
        count = 1;
        return i;
    }

  private:
    int source_length_;
    int output_length_;
    std::uint8_t whole_;  // a full source pixel's weight when shrinking
    int bound_;
    bool fractional_ = false;
    double start_ = 0;
    double span_ = 0;
};

void scale_nearest(const SurfaceView& source, const SurfaceView& destination) {
    const int sw = source.width();
    const int sh = source.height();
    const int dw = destination.width();
    const int dh = destination.height();
    std::vector<int> columns(static_cast<std::size_t>(dw));
    for (int x = 0; x < dw; ++x) columns[x] = static_cast<int>(long{x} * sw / dw);
    for (int y = 0; y < dh; ++y) {
        const std::uint32_t* from = source.row(static_cast<int>(long{y} * sh / dh));
        std::uint32_t* to = destination.row(y);
        for (int x = 0; x < dw; ++x) to[x] = from[columns[x]];
    }
}

}  // namespace

std::vector<ScaleTaps> smooth_taps(int source_length, int output_length) {
    std::vector<ScaleTaps> taps(static_cast<std::size_t>(std::max(0, output_length)));
    const AxisTaps axis(source_length, output_length);
    std::vector<std::uint8_t> weights(
        static_cast<std::size_t>(tap_bound(source_length, std::max(1, output_length))));
    for (int i = 0; i < output_length; ++i) {
        int count = 0;
        taps[i].first = axis.taps(i, weights.data(), count);
        taps[i].weights.assign(weights.begin(), weights.begin() + count);
    }
    return taps;
}

Surface scale(const SurfaceView& source, int width, int height, ScaleFilter filter) {
    // Every pixel is written unless the source is empty.
    const bool written = source.width() > 0 && source.height() > 0;
    Surface result = written ? Surface::create_for_overwrite(width, height, source.format())
                             : Surface::create(width, height, source.format());
    scale_into(source, result, filter);
    result.set_alpha(source.alpha());
    return result;
}

void scale_into(const SurfaceView& source, const SurfaceView& destination, ScaleFilter filter) {
    assert(source.format() == destination.format());
    if (filter == ScaleFilter::Nearest) {
        if (destination.width() == 0 || destination.height() == 0) return;
        if (source.width() == 0 || source.height() == 0) return;
        scale_nearest(source, destination);
    } else {
        Scaler scaler;
        scaler.scale(source, destination);
    }
}

namespace {

// An area's tables are the exact ones when its edges are whole pixels.
AxisTaps axis_taps(int length, double start, double span, int output_length) {
    if (start == 0 && span == length) return AxisTaps(length, output_length);
    return AxisTaps(length, start, span, output_length);
}

}  // namespace

void Scaler::plan(AxisArea columns, AxisArea rows, int width, int height) {
    // The camera's zoom changes the crop nearly every frame, often along one
    // axis only, so each axis keeps its tables while its area and length
    // stay put. A crop cut from a prepared copy moves by fractions of a
    // pixel every frame, so those tables are rebuilt each frame.
    if (!(rows == rows_) || height != height_) {
        rows_ = rows;
        height_ = height;
        plan_rows();
    }
    if (!(columns == columns_) || width != width_) {
        columns_ = columns;
        width_ = width;
        plan_columns();
    }
}

void Scaler::plan_rows() {
    const AxisTaps axis = axis_taps(rows_.length, rows_.start, rows_.span, height_);
    // Rows use only their own taps, so the bound serves as the stride.
    row_taps_ = axis.bound();
    row_first_.resize(static_cast<std::size_t>(height_));
    row_count_.resize(static_cast<std::size_t>(height_));
    row_weights_.assign(static_cast<std::size_t>(height_) * row_taps_, 0);
    row_pointers_.assign(static_cast<std::size_t>(row_taps_), nullptr);
    piece_pointers_.assign(static_cast<std::size_t>(row_taps_), nullptr);
    for (int y = 0; y < height_; ++y) {
        int count = 0;
        row_first_[y] =
            axis.taps(y, row_weights_.data() + static_cast<std::size_t>(y) * row_taps_, count);
        row_count_[y] = count;
    }
}

void Scaler::plan_columns() {
    int readable = plan_column_taps();
    choose_column_layout();
    if (column_shuffled_) readable = std::max(readable, lay_out_shuffled_quads());
    if (column_blocks_ > 0) readable = std::max(readable, lay_out_permuted_quads());
    lay_out_quad_weights();
    scratch_.assign(static_cast<std::size_t>(readable), 0);
}

int Scaler::plan_column_taps() {
    const int width = width_;
    const int source_width = columns_.length;
    const AxisTaps axis = axis_taps(source_width, columns_.start, columns_.span, width);
    // Every column costs as many taps as the most any column has, padded to
    // an even count as the vector pass takes taps in pairs; laid out at the
    // bound's stride first, then packed if the bound was not reached.
    const int bound = (axis.bound() + 1) / 2 * 2;
    column_first_.resize(static_cast<std::size_t>(width));
    column_weights_.assign(static_cast<std::size_t>(width) * bound, 0);
    int most = 0;
    for (int i = 0; i < width; ++i) {
        int count = 0;
        column_first_[i] =
            axis.taps(i, column_weights_.data() + static_cast<std::size_t>(i) * bound, count);
        most = std::max(most, count);
    }
    const int taps = (most + 1) / 2 * 2;
    if (taps < bound) {
        for (int i = 1; i < width; ++i) {
            std::memmove(column_weights_.data() + static_cast<std::size_t>(i) * taps,
                         column_weights_.data() + static_cast<std::size_t>(i) * bound,
                         static_cast<std::size_t>(taps));
        }
        column_weights_.resize(static_cast<std::size_t>(width) * taps);
    }
    column_taps_ = taps;
    int readable = source_width;
    for (int i = 0; i < width; ++i) readable = std::max(readable, column_first_[i] + taps);
    return readable;
}

void Scaler::choose_column_layout() {
    // The vector layouts, by what measured fastest: the permute layout when
    // every quad of output pixels draws on one block of source pixels; else
    // the shuffle layout, when every pair of neighbouring output pixels
    // starts at most MAX_PAIR_STEP source pixels apart (shrinks by up to 2);
    // else the permute layout, when every quad draws on at most MAX_BLOCKS.
    const int quads = width_ / kernels::QUAD;
    bool steps_fit = true;
    column_blocks_ = 0;
    for (int q = 0; q < quads; ++q) {
        const int* first = column_first_.data() + q * kernels::QUAD;
        steps_fit = steps_fit && first[1] - first[0] <= kernels::MAX_PAIR_STEP &&
                    first[3] - first[2] <= kernels::MAX_PAIR_STEP;
        const int span = first[kernels::QUAD - 1] + column_taps_ - first[0];
        column_blocks_ =
            std::max(column_blocks_, (span + kernels::BLOCK_PIXELS - 1) / kernels::BLOCK_PIXELS);
    }
    column_shuffled_ = steps_fit && column_blocks_ > 1;
    if (column_shuffled_ || column_blocks_ > kernels::MAX_BLOCKS) column_blocks_ = 0;
}

int Scaler::lay_out_shuffled_quads() {
    const int quads = width_ / kernels::QUAD;
    quad_first_.clear();
    quad_lanes_.clear();
    quad_shuffles_.assign(static_cast<std::size_t>(quads), 0);
    int readable = 0;
    for (int q = 0; q < quads; ++q) {
        const int* first = column_first_.data() + q * kernels::QUAD;
        quad_shuffles_[q] = static_cast<std::uint8_t>(
            (kernels::MAX_PAIR_STEP + 1) * (first[1] - first[0]) + first[3] - first[2]);
        readable = std::max(readable, first[2] + column_taps_ + kernels::MAX_PAIR_STEP);
    }
    return readable;
}

int Scaler::lay_out_permuted_quads() {
    const int quads = width_ / kernels::QUAD;
    const int pairs = column_taps_ / 2;
    quad_shuffles_.clear();
    quad_first_.assign(static_cast<std::size_t>(quads), 0);
    quad_lanes_.assign(static_cast<std::size_t>(quads) * pairs * 8, 0);
    int readable = 0;
    for (int q = 0; q < quads; ++q) {
        const int base = column_first_[q * kernels::QUAD];
        quad_first_[q] = base;
        readable = std::max(readable, base + column_blocks_ * kernels::BLOCK_PIXELS);
        for (int p = 0; p < pairs; ++p) {
            const std::size_t entry = static_cast<std::size_t>(q) * pairs + p;
            for (int lane = 0; lane < 8; ++lane) {
                const int offset =
                    column_first_[q * kernels::QUAD + lane / 2] + 2 * p + lane % 2 - base;
                auto bits = static_cast<std::uint32_t>(offset % kernels::BLOCK_PIXELS);
                if (offset >= kernels::BLOCK_PIXELS) bits |= 1u << 31;
                if (offset >= 2 * kernels::BLOCK_PIXELS) bits |= 1u << 30;
                quad_lanes_[entry * 8 + lane] = static_cast<std::int32_t>(bits);
            }
        }
    }
    return readable;
}

void Scaler::lay_out_quad_weights() {
    const bool laid_out = column_shuffled_ || column_blocks_ > 0;
    const int quads = laid_out ? width_ / kernels::QUAD : 0;
    const int taps = column_taps_;
    const int pairs = taps / 2;
    if (!laid_out) {
        quad_first_.clear();
        quad_lanes_.clear();
        quad_shuffles_.clear();
    }
    quad_weights_.assign(static_cast<std::size_t>(quads) * pairs * 32, 0);
    for (int q = 0; q < quads; ++q) {
        for (int p = 0; p < pairs; ++p) {
            const std::size_t entry = static_cast<std::size_t>(q) * pairs + p;
            // Each pixel's pair of weights, once per channel: 8 bytes at once.
            for (int j = 0; j < kernels::QUAD; ++j) {
                const std::uint8_t* pair = column_weights_.data() +
                                           static_cast<std::size_t>(q * kernels::QUAD + j) * taps +
                                           2 * p;
                const std::uint64_t repeated =
                    (std::uint64_t{pair[0]} | std::uint64_t{pair[1]} << 8) * PER_CHANNEL;
                std::memcpy(quad_weights_.data() + entry * 32 + 8 * j, &repeated, sizeof repeated);
            }
        }
    }
}

void Scaler::scale(const SurfaceView& source, const SurfaceView& destination, Veil veil) {
    scale(source, destination, veil, destination.bounds());
}

void Scaler::scale(const SurfaceView& source, const SurfaceView& destination, Veil veil,
                   const Rect& band) {
    const int source_width = source.width();
    const int source_height = source.height();
    scale_area(source, {source_width, 0, static_cast<double>(source_width)},
               {source_height, 0, static_cast<double>(source_height)}, destination, veil, band);
}

void Scaler::scale(const SurfaceView& source, const SourceArea& area,
                   const SurfaceView& destination, Veil veil, const Rect& band) {
    // Only the whole pixels the area touches are read.
    const int left = std::clamp(static_cast<int>(std::floor(area.x)), 0, source.width());
    const int top = std::clamp(static_cast<int>(std::floor(area.y)), 0, source.height());
    const int right =
        std::clamp(static_cast<int>(std::ceil(area.x + area.width)), left, source.width());
    const int bottom =
        std::clamp(static_cast<int>(std::ceil(area.y + area.height)), top, source.height());
    const SurfaceView touched = source.sub({left, top, right - left, bottom - top});
    scale_area(touched, {right - left, area.x - left, area.width},
               {bottom - top, area.y - top, area.height}, destination, veil, band);
}

void Scaler::scale_area(const SurfaceView& source, AxisArea columns, AxisArea rows,
                        const SurfaceView& destination, Veil veil, const Rect& band) {
    assert(source.format() == destination.format());
    assert(veil.alpha == 0 || !destination.has_alpha());
    const int source_width = source.width();
    const int source_height = source.height();
    const int width = destination.width();
    const int height = destination.height();
    const Rect rows_drawn = intersect(band, destination.bounds());
    assert(rows_drawn.empty() || (rows_drawn.x == 0 && rows_drawn.width == width));
    const int first_row = rows_drawn.y;
    const int end_row = rows_drawn.y + rows_drawn.height;
    const kernels::BlendColorRow blend_veil = kernels::best_kernel_set().blend_color_row;
    if (width == 0 || height == 0 || rows_drawn.empty()) return;
    if (source_width == 0 || source_height == 0 || !(columns.span > 0) || !(rows.span > 0)) {
        // Nothing to scale, but the veil still lies over what is there.
        for (int y = first_row; y < end_row && veil.alpha != 0; ++y) {
            blend_veil(destination.row(y), width, veil.color, veil.alpha);
        }
        return;
    }
    plan(columns, rows, width, height);

    const kernels::ScaleRowsKernel scale_rows = kernels::best_kernel_set().scale_rows;
    const kernels::ScaleColumnsKernel scale_columns = kernels::best_kernel_set().scale_columns;
    const kernels::ScaleColumnsVeiledKernel scale_columns_veiled =
        kernels::best_kernel_set().scale_columns_veiled;
    const kernels::ColumnTaps column_taps{
        column_taps_,           column_first_.data(),
        column_weights_.data(), column_blocks_,
        quad_first_.data(),     quad_lanes_.data(),
        quad_weights_.data(),   column_shuffled_ ? quad_shuffles_.data() : nullptr};
    const AxisArea whole_rows{source_height, 0, static_cast<double>(source_height)};
    const AxisArea whole_columns{source_width, 0, static_cast<double>(source_width)};
    const bool rows_copied = rows == whole_rows && source_height == height;
    const bool columns_copied = columns == whole_columns && source_width == width;
    const auto row_bytes = static_cast<std::size_t>(source_width) * sizeof(std::uint32_t);
    const bool prefetching = row_bytes * static_cast<std::size_t>(source_height) >= PREFETCH_FROM;
    for (int y = first_row; y < end_row; ++y) {
        std::uint32_t* out = destination.row(y);
        // With an unchanged width the vertical pass writes the output directly.
        std::uint32_t* filtered = columns_copied ? out : scratch_.data();
        if (rows_copied) {
            std::memcpy(filtered, source.row(y), row_bytes);
        } else {
            // Only the row's real taps: most rows of a mild shrink need one fewer.
            const int count = row_count_[y];
            for (int k = 0; k < count; ++k) row_pointers_[k] = source.row(row_first_[y] + k);
            const std::uint8_t* weights =
                row_weights_.data() + static_cast<std::size_t>(y) * row_taps_;
            if (prefetching) {
                // The rows the previous output row read are in cache already.
                const int fresh =
                    y > first_row
                        ? std::max(0, row_first_[y - 1] + row_count_[y - 1] - row_first_[y])
                        : 0;
                scale_rows_prefetching(scale_rows, row_pointers_.data(), weights, count, fresh,
                                       piece_pointers_.data(), filtered, source_width);
            } else {
                scale_rows(row_pointers_.data(), weights, count, filtered, source_width);
            }
        }
        if (columns_copied) {
            if (veil.alpha != 0) blend_veil(out, width, veil.color, veil.alpha);
        } else if (veil.alpha != 0) {
            scale_columns_veiled(scratch_.data(), column_taps, veil.color, veil.alpha, out, width);
        } else {
            scale_columns(scratch_.data(), column_taps, out, width);
        }
    }
}

void Scaler::scale_streamed(int source_width, int source_height,
                            const std::function<void(std::uint32_t*)>& next_row,
                            const SurfaceView& destination) {
    const int width = destination.width();
    const int height = destination.height();
    if (width == 0 || height == 0 || source_width <= 0 || source_height <= 0) return;
    plan({source_width, 0, static_cast<double>(source_width)},
         {source_height, 0, static_cast<double>(source_height)}, width, height);
    // Each output row's taps are a run of source rows that starts and ends no
    // earlier than the previous row's, and is at most row_taps_ long: a ring
    // of that many rows holds every run whole.
    const int ring_rows = row_taps_;
    const auto stride = static_cast<std::size_t>((source_width + 15) / 16 * 16);
    std::vector<std::uint32_t> ring(stride * static_cast<std::size_t>(ring_rows));
    const auto ring_row = [&](int source_row) {
        return ring.data() + static_cast<std::size_t>(source_row % ring_rows) * stride;
    };
    const kernels::ScaleRowsKernel scale_rows = kernels::best_kernel_set().scale_rows;
    const kernels::ScaleColumnsKernel scale_columns = kernels::best_kernel_set().scale_columns;
    const kernels::ColumnTaps column_taps{
        column_taps_,           column_first_.data(),
        column_weights_.data(), column_blocks_,
        quad_first_.data(),     quad_lanes_.data(),
        quad_weights_.data(),   column_shuffled_ ? quad_shuffles_.data() : nullptr};
    const bool columns_copied = source_width == width;
    int loaded = 0;
    for (int y = 0; y < height; ++y) {
        const int first = row_first_[y];
        const int count = row_count_[y];
        assert(first + ring_rows >= loaded);
        while (loaded < first + count) next_row(ring_row(loaded++));
        for (int k = 0; k < count; ++k) row_pointers_[k] = ring_row(first + k);
        std::uint32_t* out = destination.row(y);
        std::uint32_t* filtered = columns_copied ? out : scratch_.data();
        scale_rows(row_pointers_.data(),
                   row_weights_.data() + static_cast<std::size_t>(y) * row_taps_, count, filtered,
                   source_width);
        if (!columns_copied) scale_columns(scratch_.data(), column_taps, out, width);
    }
}

}  // namespace gfx
