#include "gfx/scale.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "gfx/blend_kernels.h"
#include "gfx/scale_kernels.h"

namespace gfx {

namespace {

// round(numerator / denominator), halves up, for non-negative operands.
std::int64_t rounded_ratio(std::int64_t numerator, std::int64_t denominator) {
    return (2 * numerator + denominator) / (2 * denominator);
}

// The overlaps are whole multiples of 1 / output_length source pixels, so
// the weights come out exactly, free of any floating-point rounding.
int shrink_taps(int source_length, int output_length, int i, std::vector<std::int64_t>& raw,
                std::vector<std::int32_t>& weights) {
    const std::int64_t begin = std::int64_t{i} * source_length;
    const std::int64_t end = std::int64_t{i + 1} * source_length;
    const int first = static_cast<int>(begin / output_length);
    const int last = static_cast<int>((end - 1) / output_length);
    raw.clear();
    for (int k = first; k <= last; ++k) {
        const std::int64_t pixel_begin = std::int64_t{k} * output_length;
        const std::int64_t pixel_end = pixel_begin + output_length;
        raw.push_back(std::min(end, pixel_end) - std::max(begin, pixel_begin));
    }
    // The overlaps add up to source_length; the largest absorbs the remainder.
    weights.resize(raw.size());
    std::int32_t sum = 0;
    std::size_t largest = 0;
    for (std::size_t k = 0; k < raw.size(); ++k) {
        weights[k] =
            static_cast<std::int32_t>(rounded_ratio(raw[k] * SCALE_WEIGHT_ONE, source_length));
        sum += weights[k];
        if (raw[k] > raw[largest]) largest = k;
    }
    weights[largest] += SCALE_WEIGHT_ONE - sum;
    return first;
}

// The sample position (i + 0.5) * S / D - 0.5 is kept as a numerator over 2D.
int grow_taps(int source_length, int output_length, int i, std::vector<std::int32_t>& weights) {
    if (source_length == 1) {
        weights.assign(1, SCALE_WEIGHT_ONE);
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
        static_cast<std::int32_t>(rounded_ratio(fraction * SCALE_WEIGHT_ONE, denominator));
    weights.assign({SCALE_WEIGHT_ONE - upper, upper});
    return first;
}

// Output pixel i's taps along an axis: returns the first source index and
// leaves the weights in `weights`.
int axis_taps(int source_length, int output_length, int i, std::vector<std::int64_t>& raw,
              std::vector<std::int32_t>& weights) {
    if (output_length < source_length) {
        return shrink_taps(source_length, output_length, i, raw, weights);
    }
    if (output_length > source_length) return grow_taps(source_length, output_length, i, weights);
    weights.assign(1, SCALE_WEIGHT_ONE);
    return i;
}

int most_taps(int source_length, int output_length, std::vector<std::int64_t>& raw,
              std::vector<std::int32_t>& weights) {
    std::size_t most = 0;
    for (int i = 0; i < output_length; ++i) {
        axis_taps(source_length, output_length, i, raw, weights);
        most = std::max(most, weights.size());
    }
    return static_cast<int>(most);
}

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
    std::vector<std::int64_t> raw;
    for (int i = 0; i < output_length; ++i) {
        taps[i].first = axis_taps(source_length, output_length, i, raw, taps[i].weights);
    }
    return taps;
}

Surface scale(const SurfaceView& source, int width, int height, ScaleFilter filter) {
    Surface result = Surface::create(width, height, source.format());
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

void Scaler::plan(int source_width, int source_height, int width, int height) {
    if (source_width == source_width_ && source_height == source_height_ && width == width_ &&
        height == height_) {
        return;
    }
    source_width_ = source_width;
    source_height_ = source_height;
    width_ = width;
    height_ = height;

    row_taps_ = most_taps(source_height, height, raw_weights_, tap_weights_);
    row_first_.assign(static_cast<std::size_t>(height), 0);
    row_count_.assign(static_cast<std::size_t>(height), 0);
    row_weights_.assign(static_cast<std::size_t>(height) * row_taps_, 0);
    row_pointers_.assign(static_cast<std::size_t>(row_taps_), nullptr);
    for (int y = 0; y < height; ++y) {
        row_first_[y] = axis_taps(source_height, height, y, raw_weights_, tap_weights_);
        row_count_[y] = static_cast<std::int32_t>(tap_weights_.size());
        for (std::size_t k = 0; k < tap_weights_.size(); ++k) {
            row_weights_[y * static_cast<std::size_t>(row_taps_) + k] =
                static_cast<std::uint8_t>(tap_weights_[k]);
        }
    }

    // Columns: padded to an even count, as the vector pass takes taps in pairs.
    const int taps = (most_taps(source_width, width, raw_weights_, tap_weights_) + 1) / 2 * 2;
    column_taps_ = taps;
    column_first_.assign(static_cast<std::size_t>(width), 0);
    column_weights_.assign(static_cast<std::size_t>(width) * taps, 0);
    int readable = source_width;
    for (int i = 0; i < width; ++i) {
        column_first_[i] = axis_taps(source_width, width, i, raw_weights_, tap_weights_);
        readable = std::max(readable, column_first_[i] + taps);
        for (std::size_t k = 0; k < tap_weights_.size(); ++k) {
            column_weights_[i * static_cast<std::size_t>(taps) + k] =
                static_cast<std::uint8_t>(tap_weights_[k]);
        }
    }

    // The permute layout, when every quad of output pixels draws on at most
    // MAX_BLOCKS blocks of source pixels.
    const int quads = width / kernels::QUAD;
    const int pairs = taps / 2;
    column_blocks_ = 0;
    for (int q = 0; q < quads; ++q) {
        const int span =
            column_first_[(q + 1) * kernels::QUAD - 1] + taps - column_first_[q * kernels::QUAD];
        column_blocks_ =
            std::max(column_blocks_, (span + kernels::BLOCK_PIXELS - 1) / kernels::BLOCK_PIXELS);
    }
    if (column_blocks_ > kernels::MAX_BLOCKS) column_blocks_ = 0;
    const std::size_t pair_entries =
        column_blocks_ > 0 ? static_cast<std::size_t>(quads) * pairs : 0;
    quad_first_.assign(static_cast<std::size_t>(quads), 0);
    quad_lanes_.assign(pair_entries * 8, 0);
    quad_weights_.assign(pair_entries * 32, 0);
    for (int q = 0; q < quads && column_blocks_ > 0; ++q) {
        const int base = column_first_[q * kernels::QUAD];
        quad_first_[q] = base;
        readable = std::max(readable, base + column_blocks_ * kernels::BLOCK_PIXELS);
        for (int p = 0; p < pairs; ++p) {
            const std::size_t entry = static_cast<std::size_t>(q) * pairs + p;
            for (int lane = 0; lane < 8; ++lane) {
                const int i = q * kernels::QUAD + lane / 2;
                const int tap = 2 * p + lane % 2;
                const int offset = column_first_[i] + tap - base;
                auto bits = static_cast<std::uint32_t>(offset % kernels::BLOCK_PIXELS);
                if (offset >= kernels::BLOCK_PIXELS) bits |= 1u << 31;
                if (offset >= 2 * kernels::BLOCK_PIXELS) bits |= 1u << 30;
                quad_lanes_[entry * 8 + lane] = static_cast<std::int32_t>(bits);
                const std::uint8_t weight =
                    column_weights_[i * static_cast<std::size_t>(taps) + tap];
                for (int channel = 0; channel < 4; ++channel) {
                    quad_weights_[entry * 32 + 8 * (lane / 2) + 2 * channel + lane % 2] = weight;
                }
            }
        }
    }
    scratch_.assign(static_cast<std::size_t>(readable), 0);
}

void Scaler::scale(const SurfaceView& source, const SurfaceView& destination, Veil veil) {
    assert(source.format() == destination.format());
    assert(veil.alpha == 0 || !destination.has_alpha());
    const int source_width = source.width();
    const int source_height = source.height();
    const int width = destination.width();
    const int height = destination.height();
    const kernels::BlendColorRow blend_veil = kernels::best_blend_color_row();
    if (width == 0 || height == 0) return;
    if (source_width == 0 || source_height == 0) {
        // Nothing to scale, but the veil still lies over what is there.
        for (int y = 0; y < height && veil.alpha != 0; ++y) {
            blend_veil(destination.row(y), width, veil.color, veil.alpha);
        }
        return;
    }
    plan(source_width, source_height, width, height);

    const kernels::ScaleRowsKernel scale_rows = kernels::best_scale_rows();
    const kernels::ScaleColumnsKernel scale_columns = kernels::best_scale_columns();
    const kernels::ScaleColumnsVeiledKernel scale_columns_veiled =
        kernels::best_scale_columns_veiled();
    const kernels::ColumnTaps column_taps{
        column_taps_,       column_first_.data(), column_weights_.data(), column_blocks_,
        quad_first_.data(), quad_lanes_.data(),   quad_weights_.data()};
    const bool rows_copied = source_height == height;
    const bool columns_copied = source_width == width;
    const auto row_bytes = static_cast<std::size_t>(source_width) * sizeof(std::uint32_t);
    for (int y = 0; y < height; ++y) {
        std::uint32_t* out = destination.row(y);
        // With an unchanged width the vertical pass writes the output directly.
        std::uint32_t* filtered = columns_copied ? out : scratch_.data();
        if (rows_copied) {
            std::memcpy(filtered, source.row(y), row_bytes);
        } else {
            // Only the row's real taps: most rows of a mild shrink need one fewer.
            const int count = row_count_[y];
            for (int k = 0; k < count; ++k) row_pointers_[k] = source.row(row_first_[y] + k);
            scale_rows(row_pointers_.data(),
                       row_weights_.data() + static_cast<std::size_t>(y) * row_taps_, count,
                       filtered, source_width);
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

}  // namespace gfx
