#pragma once

// A rectangular array of pixels; the painting keeps its colours, masks and
// height fields in these.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

#include "paint_plate/color.h"

namespace paint {

// Storage that comes zeroed from calloc and is left as it comes when a cell is made
// without a value: the painting keeps dozens of canvas-sized masks that are mostly
// empty, and their untouched pages then cost nothing.
template <typename T>
struct ZeroedAllocator {
    using value_type = T;
    ZeroedAllocator() = default;
    template <typename U>
    explicit ZeroedAllocator(const ZeroedAllocator<U>& /*other*/) {}
    T* allocate(std::size_t count) {
        void* cells = std::calloc(count, sizeof(T));
        if (cells == nullptr) throw std::bad_alloc();
        return static_cast<T*>(cells);
    }
    void deallocate(T* cells, std::size_t /*count*/) { std::free(cells); }
    template <typename U, typename... Args>
    void construct(U* cell, Args&&... args) {
        if constexpr (sizeof...(Args) > 0)
            ::new (static_cast<void*>(cell)) U(std::forward<Args>(args)...);
    }
    friend bool operator==(const ZeroedAllocator&, const ZeroedAllocator&) { return true; }
};

template <typename T>
class Grid {
  public:
    Grid() = default;
    // Every cell zero: all-zero bytes, as the float and colour cells are.
    Grid(int width, int height)
        : width_(width), height_(height), cells_(static_cast<std::size_t>(width) * height) {}
    Grid(int width, int height, T fill)
        : width_(width), height_(height), cells_(static_cast<std::size_t>(width) * height, fill) {}

    int width() const { return width_; }
    int height() const { return height_; }

    T& at(int x, int y) { return cells_[index(x, y)]; }
    const T& at(int x, int y) const { return cells_[index(x, y)]; }

    const T& clamped(int x, int y) const {
        return at(std::clamp(x, 0, width_ - 1), std::clamp(y, 0, height_ - 1));
    }

    // Bilinear look-up in pixel units, pixel centres at integer + 0.5.
    T sample(double x, double y) const {
        const double fx = x - 0.5;
        const double fy = y - 0.5;
        const double x0 = std::floor(fx);
        const double y0 = std::floor(fy);
        const auto tx = static_cast<float>(fx - x0);
        const auto ty = static_cast<float>(fy - y0);
        const int ix = static_cast<int>(x0);
        const int iy = static_cast<int>(y0);
        const T top = lerp(clamped(ix, iy), clamped(ix + 1, iy), tx);
        const T bottom = lerp(clamped(ix, iy + 1), clamped(ix + 1, iy + 1), tx);
        return lerp(top, bottom, ty);
    }

    using Cells = std::vector<T, ZeroedAllocator<T>>;
    Cells& cells() { return cells_; }
    const Cells& cells() const { return cells_; }

  private:
    std::size_t index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
               static_cast<std::size_t>(x);
    }
    static T lerp(const T& a, const T& b, float t) { return a + (b - a) * t; }

    int width_ = 0;
    int height_ = 0;
    Cells cells_;
};

using Image = Grid<Rgb>;
using Mask = Grid<float>;

}  // namespace paint
