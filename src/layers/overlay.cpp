#include "layers/overlay.h"

#include "gfx/blit.h"

namespace ravelmoor {

namespace {

constexpr gfx::Rgba CLEAR{0, 0, 0, 0};

}  // namespace

Overlay::Overlay(int w, int h) : surface_(gfx::Surface::create(w, h, gfx::PixelFormat::Alpha)) {}

void Overlay::mark(const gfx::Rect& written) {
    if (!written.empty()) dirty_.push_back(written);
}

void Overlay::composite_onto(const gfx::SurfaceView& screen) {
    const gfx::SurfaceView& overlay = surface_.view();
    // Each area is cleared right after it is blended, so where marked areas
    // overlap, the later blit meets transparent pixels and changes nothing:
    // every overlay pixel reaches the screen exactly once.
    for (const gfx::Rect& area : dirty_) {
        gfx::blit(overlay.sub(area), screen, area.x, area.y);
        overlay.fill_rect(area, CLEAR);
    }
    dirty_.clear();
}

}  // namespace ravelmoor
