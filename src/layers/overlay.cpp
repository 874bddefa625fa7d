/*
 * Resolves a frame's shape runs into screen pixels one row at a time. The first composite after
 * begin_frame sorts the runs by row; composite_row then paints a row's runs into a shared scratch
 * row and blends the touched span. Runs written after that sort stay undrawn.
 */
#include "layers/overlay.h"

#include <algorithm>
#include <climits>

#include "gfx/blit.h"

namespace ravelmoor {

Overlay::Overlay(int w, int h)
    : runs_(w, h),
      row_start_(static_cast<std::size_t>(std::max(h, 0)) + 1),
      row_end_(row_start_.size()),
      row_(gfx::Surface::create(w, 1, gfx::PixelFormat::Alpha)) {}

void Overlay::begin_frame() {
    runs_.clear();
    indexed_ = false;
}

void Overlay::index_rows() {
    // A counting sort: stable, and linear in the runs and the rows.
    std::fill(row_start_.begin(), row_start_.end(), 0);
    // Counting one slot up lets the running sum yield starts: runs on rows 2, 0, 2 of three give
    // 0, 1, 0, 2, then 0, 1, 1, 3, so row 2 owns slots 1 and 2.
    for (const gfx::Run& run : runs_.runs()) ++row_start_[static_cast<std::size_t>(run.y) + 1];
    for (std::size_t y = 1; y < row_start_.size(); ++y) row_start_[y] += row_start_[y - 1];
    std::copy(row_start_.begin(), row_start_.end(), row_end_.begin());
    by_row_.resize(runs_.runs().size());
    for (std::uint32_t i = 0; i < by_row_.size(); ++i) {
        // row_end_ begins at the starts and serves as write cursor, finishing at each row's end.
        by_row_[row_end_[static_cast<std::size_t>(runs_.runs()[i].y)]++] = i;
    }
    indexed_ = true;
}

void Overlay::composite_onto(const gfx::SurfaceView& screen, const gfx::Rect& band) {
    if (!indexed_) index_rows();
    const int first = std::max(band.y, 0);
    const int end = std::min({band.y + band.height, runs_.height(), screen.height()});
    for (int y = first; y < end; ++y) composite_row(screen, y);
}

void Overlay::composite_row(const gfx::SurfaceView& screen, int y) {
    const auto row = static_cast<std::size_t>(y);
    if (row_end_[row] == row_start_[row]) return;
    std::uint32_t* pixels = row_.row(0);
    int left = INT_MAX;
    int right = INT_MIN;
    // Written, not blended: a later run replaces an earlier one where they meet.
    for (std::uint32_t k = row_start_[row]; k < row_end_[row]; ++k) {
        const gfx::Run& run = runs_.runs()[by_row_[k]];
        std::fill(pixels + run.first, pixels + run.end, run.color);
        left = std::min(left, run.first);
        right = std::max(right, run.end);
    }
    row_end_[row] = row_start_[row];
    if (left >= right) return;
    gfx::blit(row_.view().sub({left, 0, right - left, 1}), screen, left, y);
    // Leftover pixels would show in the gaps between the next row's runs.
    std::fill(pixels + left, pixels + right, 0);
}

}  // namespace ravelmoor
