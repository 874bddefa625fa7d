#include "layers/overlay.h"

#include "gfx/blit.h"

namespace ravelmoor {

namespace {

constexpr gfx::Rgba CLEAR{0, 0, 0, 0};

bool overlaps(const gfx::Rect& a, const gfx::Rect& b) { return !gfx::intersect(a, b).empty(); }

// Replaces the rectangles by unions of them until no two overlap. A union can
// reach rectangles its parts did not, so merging repeats until nothing changes.
void merge_overlapping(std::vector<gfx::Rect>& rects) {
    bool merged = true;
    while (merged) {
        merged = false;
        for (std::size_t i = 0; i < rects.size(); ++i) {
            for (std::size_t j = i + 1; j < rects.size();) {
                if (overlaps(rects[i], rects[j])) {
                    rects[i] = gfx::unite(rects[i], rects[j]);
                    rects[j] = rects.back();
                    rects.pop_back();
                    merged = true;
                } else {
                    ++j;
                }
            }
        }
    }
}

}  // namespace

Overlay::Overlay(int w, int h) : surface_(gfx::Surface::create(w, h, gfx::PixelFormat::Alpha)) {}

void Overlay::mark(const gfx::Rect& written) {
    if (!written.empty()) dirty_.push_back(written);
}

void Overlay::composite_onto(const gfx::SurfaceView& screen) {
    merge_overlapping(dirty_);
    const gfx::SurfaceView& overlay = surface_.view();
    for (const gfx::Rect& area : dirty_) {
        gfx::blit(overlay.sub(area), screen, area.x, area.y);
        overlay.fill_rect(area, CLEAR);
    }
    dirty_.clear();
}

}  // namespace ravelmoor
