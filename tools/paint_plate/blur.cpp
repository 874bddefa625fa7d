/*
 * Softens images and masks with repeated running averages in place of a true Gaussian. Both public
 * overloads go through one template, which turns sigma into three box radii and, for each radius,
 * averages along the rows into a second grid, then down the columns back into the first. The local
 * variant crops a mask to its painted part plus a margin, runs the same template on the crop and
 * copies the result into a full-sized mask.
 */
#include "paint_plate/blur.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

namespace paint {
namespace {

// The margin in blurred_locally counts on three passes of under two sigmas each, so a change here
// needs a change there.
constexpr int BOX_PASSES = 3;

// Box widths whose three passes approximate a Gaussian of the given sigma.
std::array<int, BOX_PASSES> box_radii(double sigma) {
    const double ideal = std::sqrt(12.0 * sigma * sigma / BOX_PASSES + 1.0);
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0) --lower;
    const int upper = lower + 2;
    // Solves for how many passes take the narrower box so that the summed variance matches sigma
    // squared. For sigma 2, ideal is about 4.12, lower drops to the odd width 3, upper is 5 and m
    // is 1.5, which rounds to 2: the radii are 1, 1 and 2.
    const double m = (12.0 * sigma * sigma - BOX_PASSES * lower * lower - 4.0 * BOX_PASSES * lower -
                      3.0 * BOX_PASSES) /
                     (-4.0 * lower - 4.0);
    const int lower_count = static_cast<int>(std::lround(m));
    std::array<int, BOX_PASSES> radii{};
    for (int i = 0; i < BOX_PASSES; ++i)
        radii[static_cast<std::size_t>(i)] = ((i < lower_count ? lower : upper) - 1) / 2;
    return radii;
}

// One box pass along a line of `count` values spaced `stride` apart, edges clamped.
template <typename T>
void box_line(const T* in, T* out, int count, std::ptrdiff_t stride, int radius) {
    const float scale = 1.0F / static_cast<float>(2 * radius + 1);
    T sum{};
    const auto value = [&](int i) -> const T& {
        return in[static_cast<std::ptrdiff_t>(i < 0 ? 0 : (i >= count ? count - 1 : i)) * stride];
    };
    for (int i = -radius; i <= radius; ++i) sum = sum + value(i);
    for (int i = 0; i < count; ++i) {
        out[static_cast<std::ptrdiff_t>(i) * stride] = sum * scale;
        // The leaving value is read from the input after its output cell may have been written, so
        // in and out must not overlap.
        sum = sum + value(i + radius + 1) - value(i - radius);
    }
}

// One box pass down every column at once, a row at a time, so memory is read in order.
template <typename T>
void box_columns(const Grid<T>& in, Grid<T>& out, int radius) {
    const int w = in.width();
    const int h = in.height();
    const float scale = 1.0F / static_cast<float>(2 * radius + 1);
    std::vector<T> sum(static_cast<std::size_t>(w), T{});
    const auto row = [&](int y) { return &in.at(0, y < 0 ? 0 : (y >= h ? h - 1 : y)); };
    for (int i = -radius; i <= radius; ++i) {
        const T* r = row(i);
        for (int x = 0; x < w; ++x)
            sum[static_cast<std::size_t>(x)] = sum[static_cast<std::size_t>(x)] + r[x];
    }
    for (int y = 0; y < h; ++y) {
        T* o = &out.at(0, y);
        const T* add = row(y + radius + 1);
        const T* drop = row(y - radius);
        for (int x = 0; x < w; ++x) {
            T& s = sum[static_cast<std::size_t>(x)];
            o[x] = s * scale;
            s = s + add[x] - drop[x];
        }
    }
}

template <typename T>
Grid<T> blur_grid(const Grid<T>& source, double sigma) {
    if (sigma < 0.5) return source;
    Grid<T> a = source;
    Grid<T> b(source.width(), source.height());
    const int w = source.width();
    const int h = source.height();
    for (int radius : box_radii(sigma)) {
        // Skipping both directions together keeps the result so far in a; sigma 0.6, for one,
        // gives radii 0, 0 and 1.
        if (radius < 1) continue;
        for (int y = 0; y < h; ++y) {
            box_line(&a.at(0, y), &b.at(0, y), w, 1, radius);
        }
        box_columns(b, a, radius);
    }
    return a;
}

}  // namespace

Image blurred(const Image& source, double sigma) { return blur_grid(source, sigma); }
Mask blurred(const Mask& source, double sigma) { return blur_grid(source, sigma); }

Mask blurred_locally(const Mask& source, double sigma) {
    const int w = source.width();
    const int h = source.height();
    int x0 = w;
    int y0 = h;
    int x1 = -1;
    int y1 = -1;
    for (int y = 0; y < h; ++y) {
        const float* row = &source.at(0, y);
        for (int x = 0; x < w; ++x) {
            if (row[x] <= 0.0F) continue;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
    }
    Mask out(w, h);
    if (x1 < x0) return out;
    // Three box passes reach at most three box radii, each under two sigmas.
    const int margin = static_cast<int>(std::ceil(6.0 * sigma)) + 2;
    // Beyond the margin the source holds nothing above zero, so clamping at the crop's edges does
    // not pull in paint that the full mask would not.
    x0 = std::max(0, x0 - margin);
    y0 = std::max(0, y0 - margin);
    x1 = std::min(w - 1, x1 + margin);
    y1 = std::min(h - 1, y1 + margin);
    Mask part(x1 - x0 + 1, y1 - y0 + 1);
    for (int y = 0; y < part.height(); ++y) {
        std::copy_n(&source.at(x0, y0 + y), part.width(), &part.at(0, y));
    }
    part = blur_grid(part, sigma);
    for (int y = 0; y < part.height(); ++y) {
        std::copy_n(&part.at(0, y), part.width(), &out.at(x0, y0 + y));
    }
    return out;
}

}  // namespace paint
