#include "layers/overlay.h"

#include <algorithm>

#include "gfx/blit.h"

namespace ravelmoor {

namespace {

constexpr gfx::Rgba CLEAR{0, 0, 0, 0};

bool contains(const gfx::Rect& outer, const gfx::Rect& inner) {
    return gfx::intersect(outer, inner) == inner;
}

}  // namespace

Overlay::Overlay(int w, int h) : surface_(gfx::Surface::create(w, h, gfx::PixelFormat::Alpha)) {}

void Overlay::begin_frame() {
    for (const gfx::Rect& area : dirty_) surface_.view().fill_rect(area, CLEAR);
    dirty_.clear();
}

void Overlay::mark(const gfx::Rect& written) {
    if (!written.empty()) dirty_.push_back(written);
}

void Overlay::composite_onto(const gfx::SurfaceView& screen, const gfx::Rect& band) {
    const gfx::SurfaceView& overlay = surface_.view();
    // Each part is cleared right after it is blended, so where marked areas
    // overlap, the later blit meets transparent pixels and changes nothing:
    // every overlay pixel reaches the screen exactly once, in whichever band
    // holds it, and a band drawn twice adds nothing the second time.
    for (const gfx::Rect& area : dirty_) {
        const gfx::Rect part = gfx::intersect(area, band);
        if (part.empty()) continue;
        gfx::blit(overlay.sub(part), screen, part.x, part.y);
        overlay.fill_rect(part, CLEAR);
    }
    std::erase_if(dirty_, [&](const gfx::Rect& area) { return contains(band, area); });
}

}  // namespace ravelmoor
