/*
 * Composites one surface onto another by clipping once, then walking the visible rows and handing
 * each to a row function. The plain blit picks that function from the source's alpha and the
 * destination's format: a copy, a scalar blend onto alpha, or one of two kernels from the best
 * kernel set. The clipped variants add no pixel code: they narrow the destination to a window and
 * call the unclipped ones. Centred variants first turn the centre into a whole top-left position.
 */
#include "gfx/blit.h"

#include <cassert>
#include <cstring>

#include "gfx/blend_kernels.h"
#include "gfx/kernel_set.h"
#include "gfx/pixel_ops.h"

namespace gfx {

namespace {

// The visible part of a placement. Pixels map one to one, so the destination's width and height
// also measure the source part, and only its start needs storing.
struct ClippedSpan {
    Rect destination;  // in destination pixels
    int source_x = 0;
    int source_y = 0;
};

// A 10-wide source at x = -3 is visible from 0 to 7, so source_x is 0 - (-3) = 3 and the width 7.
// Without overlap the offsets mean nothing, so the caller must test for an empty rectangle first.
ClippedSpan clip(const SurfaceView& source, const SurfaceView& destination, int x, int y) {
    const Rect placed{x, y, source.width(), source.height()};
    const Rect visible = intersect(placed, destination.bounds());
    return {visible, visible.x - x, visible.y - y};
}

// Calls kernel(from, to, count) for each visible row, top to bottom. An empty overlap returns
// before any row pointer is formed.
template <typename RowKernel>
void for_each_row(const SurfaceView& source, const SurfaceView& destination, int x, int y,
                  RowKernel&& kernel) {
    const ClippedSpan span = clip(source, destination, x, y);
    if (span.destination.empty()) return;
    for (int row = 0; row < span.destination.height; ++row) {
        const std::uint32_t* from = source.row(span.source_y + row) + span.source_x;
        std::uint32_t* to = destination.row(span.destination.y + row) + span.destination.x;
        kernel(from, to, span.destination.width);
    }
}

// Onto a destination with its own alpha: only used while layers are built, so
// the scalar reference serves.
void blend_onto_alpha(const SurfaceView& source, const SurfaceView& destination, int x, int y) {
    const std::uint8_t surface_alpha = source.alpha();
    const bool source_has_alpha = source.has_alpha();
    for_each_row(source, destination, x, y,
                 [&](const std::uint32_t* from, std::uint32_t* to, int count) {
                     for (int i = 0; i < count; ++i) {
                         // The alpha byte of an opaque source is not read as coverage; 255 stands
                         // in for it.
                         const std::uint8_t pixel_alpha =
                             source_has_alpha ? unpack(from[i]).a : std::uint8_t{255};
                         // The combined alpha is passed beside the pixel because it can differ
                         // from the byte stored in from[i].
                         const std::uint8_t alpha = effective_alpha(pixel_alpha, surface_alpha);
                         to[i] = blend_over_alpha(from[i], to[i], alpha);
                     }
                 });
}

}  // namespace

void blit(const SurfaceView& source, const SurfaceView& destination, int x, int y) {
    if (source.alpha() == 0) return;
    if (!source.has_alpha() && source.alpha() == 255) {
        // An opaque source at full strength replaces what it covers.
        const bool keep_alpha_byte = destination.has_alpha();
        // An alpha destination needs 255 written as coverage, since the opaque source's own alpha
        // byte is not relied on. An opaque one takes the words unchanged through memcpy, which
        // requires that the two rows do not overlap.
        for_each_row(source, destination, x, y,
                     [&](const std::uint32_t* from, std::uint32_t* to, int count) {
                         if (keep_alpha_byte) {
                             for (int i = 0; i < count; ++i) to[i] = from[i] | OPAQUE_ALPHA_BITS;
                         } else {
                             std::memcpy(to, from, static_cast<std::size_t>(count) * 4);
                         }
                     });
        return;
    }
    // From here on the source has its own alpha or a surface alpha between 1 and 254. The
    // destination's format is tested first because the kernels below write opaque pixels.
    if (destination.has_alpha()) {
        blend_onto_alpha(source, destination, x, y);
    } else if (source.has_alpha()) {
        // The kernel is looked up once per blit rather than once per row.
        const kernels::BlendAlphaRow kernel = kernels::best_kernel_set().blend_alpha_row;
        const std::uint8_t surface_alpha = source.alpha();
        for_each_row(source, destination, x, y,
                     [&](const std::uint32_t* from, std::uint32_t* to, int count) {
                         kernel(from, to, count, surface_alpha);
                     });
    } else {
        const kernels::BlendConstantRow kernel = kernels::best_kernel_set().blend_constant_row;
        const std::uint8_t alpha = source.alpha();
        for_each_row(source, destination, x, y,
                     [&](const std::uint32_t* from, std::uint32_t* to, int count) {
                         kernel(from, to, count, alpha);
                     });
    }
}

void blit_multiply(const SurfaceView& source, const SurfaceView& destination, int x, int y) {
    // The source view's surface-wide alpha plays no part in a multiply.
    const bool source_has_alpha = source.has_alpha();
    // An opaque destination keeps its alpha byte at 255 whatever the source's
    // alpha: it is never coverage there, and later copies pass it on verbatim.
    const std::uint32_t keep_opaque = destination.has_alpha() ? 0u : OPAQUE_ALPHA_BITS;
    for_each_row(source, destination, x, y,
                 [&](const std::uint32_t* from, std::uint32_t* to, int count) {
                     for (int i = 0; i < count; ++i) {
                         // With its alpha forced to 255, an opaque source multiplies the
                         // destination's alpha by one and so leaves it as it was.
                         const std::uint32_t src =
                             source_has_alpha ? from[i] : (from[i] | OPAQUE_ALPHA_BITS);
                         to[i] = multiply_pixel(src, to[i]) | keep_opaque;
                     }
                 });
}

void blit_centred(const SurfaceView& source, const SurfaceView& destination, double x, double y) {
    // A centre of 50.7 with a width of 21 starts at 50 - 10 = 40.
    blit(source, destination, centred_start(x, source.width()), centred_start(y, source.height()));
}

void blit(const SurfaceView& source, const SurfaceView& destination, int x, int y,
          const Rect& clip) {
    // Every blend is per pixel, so blitting onto the clip's window, with the
    // position moved by the window's corner, writes the same values there.
    const Rect area = intersect(clip, destination.bounds());
    if (area.empty()) return;
    // With the window's corner at 100, a source placed at 90 lands at -10 inside the window, and
    // the ordinary clipping drops its first ten columns.
    blit(source, destination.sub(area), x - area.x, y - area.y);
}

void blit_centred(const SurfaceView& source, const SurfaceView& destination, double x, double y,
                  const Rect& clip) {
    blit(source, destination, centred_start(x, source.width()), centred_start(y, source.height()),
         clip);
}

void blend_color(const SurfaceView& destination, Rgb color, std::uint8_t alpha, const Rect& clip) {
    const Rect area = intersect(clip, destination.bounds());
    if (area.empty()) return;
    blend_color(destination.sub(area), color, alpha);
}

void blend_color(const SurfaceView& destination, Rgb color, std::uint8_t alpha) {
    // The kernels make what they write opaque, which would destroy an alpha destination's
    // coverage. The check disappears under NDEBUG, so callers must keep to it themselves.
    assert(!destination.has_alpha());
    if (alpha == 0) return;
    const kernels::BlendColorRow blend_row = kernels::best_kernel_set().blend_color_row;
    for (int y = 0; y < destination.height(); ++y) {
        blend_row(destination.row(y), destination.width(), color, alpha);
    }
}

}  // namespace gfx
