#include "gfx/scale.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

#include "gfx/blend_kernels.h"
#include "gfx/scale_kernels.h"

namespace gfx {

namespace {

// Distributes SCALE_WEIGHT_ONE over real weights so that they sum exactly to it.
void normalise(const std::vector<double>& raw, std::vector<std::int32_t>& weights) {
    double total = 0;
    for (double value : raw) total += value;
    weights.resize(raw.size());
    std::int32_t sum = 0;
    std::size_t largest = 0;
    for (std::size_t k = 0; k < raw.size(); ++k) {
        weights[k] = static_cast<std::int32_t>(std::lround(raw[k] / total * SCALE_WEIGHT_ONE));
        sum += weights[k];
        if (raw[k] > raw[largest]) largest = k;
    }
    weights[largest] += SCALE_WEIGHT_ONE - sum;
}

int shrink_taps(int source_length, int output_length, int i, std::vector<double>& raw,
                std::vector<std::int32_t>& weights) {
    // Interval ends in units of 1 / output_length source pixels, kept integral.
    const long begin = long{i} * source_length;
    const long end = long{i + 1} * source_length;
    const int first = static_cast<int>(begin / output_length);
    const int last = static_cast<int>((end - 1) / output_length);
    raw.clear();
    for (int k = first; k <= last; ++k) {
        const long pixel_begin = long{k} * output_length;
        const long pixel_end = pixel_begin + output_length;
        raw.push_back(static_cast<double>(std::min(end, pixel_end) - std::max(begin, pixel_begin)));
    }
    normalise(raw, weights);
    return first;
}

int grow_taps(int source_length, int output_length, int i, std::vector<std::int32_t>& weights) {
    if (source_length == 1) {
        weights.assign(1, SCALE_WEIGHT_ONE);
        return 0;
    }
    double position = (i + 0.5) * source_length / output_length - 0.5;
    position = std::clamp(position, 0.0, static_cast<double>(source_length - 1));
    const int first = std::min(static_cast<int>(position), source_length - 2);
    const double fraction = position - first;
    const auto upper = static_cast<std::int32_t>(std::lround(fraction * SCALE_WEIGHT_ONE));
    weights.assign({SCALE_WEIGHT_ONE - upper, upper});
    return first;
}

// Output pixel i's taps along an axis: returns the first source index and
// leaves the weights in `weights`.
int axis_taps(int source_length, int output_length, int i, std::vector<double>& raw,
              std::vector<std::int32_t>& weights) {
    if (output_length < source_length) {
        return shrink_taps(source_length, output_length, i, raw, weights);
    }
    if (output_length > source_length) return grow_taps(source_length, output_length, i, weights);
    weights.assign(1, SCALE_WEIGHT_ONE);
    return i;
}

int most_taps(int source_length, int output_length, std::vector<double>& raw,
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
    std::vector<double> raw;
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
                static_cast<std::uint16_t>(tap_weights_[k]);
        }
    }

    const int taps = most_taps(source_width, width, raw_weights_, tap_weights_);
    column_taps_ = taps;
    column_first_.assign(static_cast<std::size_t>(width), 0);
    column_weights_.assign(static_cast<std::size_t>(width) * taps, 0);
    int readable = source_width;
    for (int i = 0; i < width; ++i) {
        column_first_[i] = axis_taps(source_width, width, i, raw_weights_, tap_weights_);
        readable = std::max(readable, column_first_[i] + taps);
        for (std::size_t k = 0; k < tap_weights_.size(); ++k) {
            column_weights_[i * static_cast<std::size_t>(taps) + k] =
                static_cast<std::uint16_t>(tap_weights_[k]);
        }
    }

    // The permute layout, when every group of output pixels draws on at most
    // MAX_BLOCKS blocks of source pixels.
    const int groups = width / kernels::COLUMN_GROUP;
    column_blocks_ = 0;
    for (int g = 0; g < groups; ++g) {
        const int base = column_first_[g * kernels::COLUMN_GROUP];
        const int end = column_first_[(g + 1) * kernels::COLUMN_GROUP - 1] + taps;
        const int blocks = (end - base + kernels::BLOCK_PIXELS - 1) / kernels::BLOCK_PIXELS;
        column_blocks_ = std::max(column_blocks_, blocks);
    }
    if (column_blocks_ > kernels::MAX_BLOCKS) column_blocks_ = 0;
    const std::size_t lanes = static_cast<std::size_t>(groups) * taps * kernels::COLUMN_GROUP;
    group_first_.assign(static_cast<std::size_t>(groups), 0);
    group_lanes_.assign(column_blocks_ > 0 ? lanes : 0, 0);
    group_weights_.assign(column_blocks_ > 0 ? lanes : 0, 0);
    for (int g = 0; g < groups && column_blocks_ > 0; ++g) {
        const int base = column_first_[g * kernels::COLUMN_GROUP];
        group_first_[g] = base;
        readable = std::max(readable, base + column_blocks_ * kernels::BLOCK_PIXELS);
        for (int k = 0; k < taps; ++k) {
            for (int j = 0; j < kernels::COLUMN_GROUP; ++j) {
                const int i = g * kernels::COLUMN_GROUP + j;
                const int offset = column_first_[i] + k - base;
                const int block = offset / kernels::BLOCK_PIXELS;
                auto lane = static_cast<std::uint32_t>(offset % kernels::BLOCK_PIXELS);
                if (block >= 1) lane |= 1u << 31;
                if (block == 2) lane |= 1u << 30;
                const std::size_t at =
                    (static_cast<std::size_t>(g) * taps + k) * kernels::COLUMN_GROUP + j;
                group_lanes_[at] = static_cast<std::int32_t>(lane);
                const std::uint32_t weight =
                    column_weights_[i * static_cast<std::size_t>(taps) + k];
                group_weights_[at] = weight | (weight << 16);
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
    const kernels::ColumnTaps column_taps{
        column_taps_,        column_first_.data(), column_weights_.data(), column_blocks_,
        group_first_.data(), group_lanes_.data(),  group_weights_.data()};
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
        if (!columns_copied) scale_columns(scratch_.data(), column_taps, out, width);
        if (veil.alpha != 0) blend_veil(out, width, veil.color, veil.alpha);
    }
}

}  // namespace gfx
