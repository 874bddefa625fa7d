#include "gfx/scale.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

#include "gfx/pixel_ops.h"

namespace gfx {

namespace {

// Distributes WEIGHT_ONE over raw real weights so that they sum exactly to it.
std::vector<std::int32_t> normalised(const std::vector<double>& raw) {
    double total = 0;
    for (double value : raw) total += value;
    std::vector<std::int32_t> weights(raw.size());
    std::int32_t sum = 0;
    std::size_t largest = 0;
    for (std::size_t k = 0; k < raw.size(); ++k) {
        weights[k] = static_cast<std::int32_t>(std::lround(raw[k] / total * SCALE_WEIGHT_ONE));
        sum += weights[k];
        if (raw[k] > raw[largest]) largest = k;
    }
    weights[largest] += SCALE_WEIGHT_ONE - sum;
    return weights;
}

ScaleTaps shrink_taps(int source_length, int output_length, int i) {
    // Interval ends in units of 1 / output_length source pixels, kept integral.
    const long begin = long{i} * source_length;
    const long end = long{i + 1} * source_length;
    const int first = static_cast<int>(begin / output_length);
    const int last = static_cast<int>((end - 1) / output_length);
    std::vector<double> raw;
    for (int k = first; k <= last; ++k) {
        const long pixel_begin = long{k} * output_length;
        const long pixel_end = pixel_begin + output_length;
        raw.push_back(static_cast<double>(std::min(end, pixel_end) - std::max(begin, pixel_begin)));
    }
    return {first, normalised(raw)};
}

ScaleTaps grow_taps(int source_length, int output_length, int i) {
    double position = (i + 0.5) * source_length / output_length - 0.5;
    position = std::clamp(position, 0.0, static_cast<double>(source_length - 1));
    const int first = std::min(static_cast<int>(position), std::max(0, source_length - 2));
    const double fraction = position - first;
    if (source_length == 1) return {0, {SCALE_WEIGHT_ONE}};
    const auto upper = static_cast<std::int32_t>(std::lround(fraction * SCALE_WEIGHT_ONE));
    return {first, {SCALE_WEIGHT_ONE - upper, upper}};
}

std::uint32_t weighted_pixel(const std::uint32_t* pixels, std::ptrdiff_t stride,
                             const ScaleTaps& taps) {
    std::uint32_t sums[4] = {0, 0, 0, 0};
    for (std::size_t k = 0; k < taps.weights.size(); ++k) {
        const std::uint32_t word = pixels[(taps.first + static_cast<std::ptrdiff_t>(k)) * stride];
        const auto weight = static_cast<std::uint32_t>(taps.weights[k]);
        for (int channel = 0; channel < 4; ++channel) {
            sums[channel] += ((word >> (8 * channel)) & 0xFFu) * weight;
        }
    }
    std::uint32_t result = 0;
    for (int channel = 0; channel < 4; ++channel) {
        const std::uint32_t value = (sums[channel] + SCALE_WEIGHT_ONE / 2) >> SCALE_WEIGHT_BITS;
        result |= std::min(value, 255u) << (8 * channel);
    }
    return result;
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

void scale_smooth(const SurfaceView& source, const SurfaceView& destination) {
    const int dw = destination.width();
    const int dh = destination.height();
    const std::vector<ScaleTaps> column_taps = smooth_taps(source.width(), dw);
    const std::vector<ScaleTaps> row_taps = smooth_taps(source.height(), dh);
    Surface across = Surface::create(dw, source.height(), source.format());
    for (int y = 0; y < source.height(); ++y) {
        const std::uint32_t* from = source.row(y);
        std::uint32_t* to = across.row(y);
        for (int x = 0; x < dw; ++x) to[x] = weighted_pixel(from, 1, column_taps[x]);
    }
    for (int y = 0; y < dh; ++y) {
        std::uint32_t* to = destination.row(y);
        for (int x = 0; x < dw; ++x) {
            to[x] = weighted_pixel(across.row(0) + x, across.pitch(), row_taps[y]);
        }
    }
}

}  // namespace

std::vector<ScaleTaps> smooth_taps(int source_length, int output_length) {
    std::vector<ScaleTaps> taps(static_cast<std::size_t>(std::max(0, output_length)));
    for (int i = 0; i < output_length; ++i) {
        if (output_length < source_length) {
            taps[i] = shrink_taps(source_length, output_length, i);
        } else if (output_length > source_length) {
            taps[i] = grow_taps(source_length, output_length, i);
        } else {
            taps[i] = {i, {SCALE_WEIGHT_ONE}};
        }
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
    if (destination.width() == 0 || destination.height() == 0) return;
    if (source.width() == 0 || source.height() == 0) return;
    if (filter == ScaleFilter::Nearest) {
        scale_nearest(source, destination);
    } else {
        scale_smooth(source, destination);
    }
}

}  // namespace gfx
