#pragma once

// Surfaces: 32-bit pixel rasters in memory.
//
//   Pixel word   0xAARRGGBB in a native uint32_t, so the bytes in memory are
//                B, G, R, A on the little-endian machines every build is for
//                (SDL's ARGB8888; RGB888 for opaque ones).
//   Formats      PixelFormat::Opaque: the alpha byte holds 255 and is never
//                read as coverage. PixelFormat::Alpha: straight (not
//                premultiplied) alpha per pixel; new ones are all (0, 0, 0, 0).
//   Pitch        counts pixels (uint32_t words), not bytes, from one row's
//                start to the next.
//   Surface-wide alpha  0..255, multiplies each pixel's alpha when blitted.
//   Ownership    Surface owns its pixels and is move-only. SurfaceView is a
//                cheap non-owning window (whole surface or a sub-rectangle) that
//                shares the owner's pixels and carries its own surface-wide
//                alpha, so a per-frame alpha needs no pixel copy.
//
//   gfx::Surface band = gfx::Surface::create(w, h, gfx::PixelFormat::Alpha);
//   gfx::blit(sprite.view().with_alpha(40), band.view(), x, y);

#include <cstddef>
#include <cstdint>
#include <memory>

#include "gfx/color.h"

namespace gfx {

enum class PixelFormat : std::uint8_t { Opaque, Alpha };

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    constexpr bool empty() const { return width <= 0 || height <= 0; }
    constexpr bool operator==(const Rect&) const = default;
};

// The overlap of two rectangles; empty (0 × 0 at 0, 0) when they do not meet.
Rect intersect(const Rect& a, const Rect& b);
// The smallest rectangle holding both; an empty operand is ignored.
Rect unite(const Rect& a, const Rect& b);

class SurfaceView {
  public:
    SurfaceView() = default;
    SurfaceView(std::uint32_t* pixels, int width, int height, std::ptrdiff_t pitch,
                PixelFormat format, std::uint8_t alpha = 255)
        : pixels_(pixels),
          width_(width),
          height_(height),
          pitch_(pitch),
          format_(format),
          alpha_(alpha) {}

    int width() const { return width_; }
    int height() const { return height_; }
    std::ptrdiff_t pitch() const { return pitch_; }
    PixelFormat format() const { return format_; }
    bool has_alpha() const { return format_ == PixelFormat::Alpha; }
    std::uint8_t alpha() const { return alpha_; }
    Rect bounds() const { return {0, 0, width_, height_}; }

    std::uint32_t* row(int y) const { return pixels_ + y * pitch_; }

    // The same pixels with another surface-wide alpha.
    SurfaceView with_alpha(std::uint8_t alpha) const;
    // A window onto `area`, which must lie inside this view.
    SurfaceView sub(const Rect& area) const;

    Rgba pixel(int x, int y) const;
    // Writes one pixel without blending; outside the surface it does nothing.
    void set_pixel(int x, int y, Rgba color) const;
    // Writes every pixel without blending.
    void fill(Rgba color) const;
    void fill(Rgb color) const { fill(with_alpha_channel(color)); }
    // Writes the pixels of `area` (clipped to the surface) without blending.
    void fill_rect(const Rect& area, Rgba color) const;

  private:
    Rgba with_alpha_channel(Rgb color) const { return {color.r, color.g, color.b, 255}; }

    std::uint32_t* pixels_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    std::ptrdiff_t pitch_ = 0;
    PixelFormat format_ = PixelFormat::Opaque;
    std::uint8_t alpha_ = 255;
};

class Surface {
  public:
    Surface() = default;
    // Allocates w × h pixels: opaque ones black, alpha ones transparent black.
    // Throws std::length_error when a side is negative or the size overflows,
    // and std::bad_alloc when memory runs out.
    static Surface create(int width, int height, PixelFormat format);
    // The same storage with its pixels left undefined, for a caller that
    // writes every pixel before anything reads one (a decoder, a scaler):
    // clearing first would be a pass over memory that is overwritten at once.
    // A large one is asked for in huge pages where the system offers them,
    // since it is touched whole and at once, and the first touch of memory
    // costs a fault per page.
    static Surface create_for_overwrite(int width, int height, PixelFormat format);

    Surface(Surface&&) noexcept = default;
    Surface& operator=(Surface&&) noexcept = default;
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    // Same pixels and surface-wide alpha, in new storage.
    Surface copy() const;
    static Surface copy_of(const SurfaceView& source);

    int width() const { return view_.width(); }
    int height() const { return view_.height(); }
    std::ptrdiff_t pitch() const { return view_.pitch(); }
    PixelFormat format() const { return view_.format(); }
    bool has_alpha() const { return view_.has_alpha(); }
    std::uint8_t alpha() const { return view_.alpha(); }
    void set_alpha(std::uint8_t alpha) { view_ = view_.with_alpha(alpha); }
    std::uint32_t* row(int y) const { return view_.row(y); }

    const SurfaceView& view() const { return view_; }
    operator const SurfaceView&() const { return view_; }

    Rgba pixel(int x, int y) const { return view_.pixel(x, y); }
    void set_pixel(int x, int y, Rgba color) const { view_.set_pixel(x, y, color); }
    void fill(Rgba color) const { view_.fill(color); }
    void fill(Rgb color) const { view_.fill(color); }

  private:
    // Frees either kind of block: from malloc (bytes 0) or mapped (its bytes).
    struct BlockDeleter {
        std::size_t mapped_bytes;  // value-initialised to 0 with the pointer
        void operator()(void* block) const;
    };
    static Surface allocate(int width, int height, PixelFormat format, bool cleared);
    // The allocation, whose start may lie before the aligned first row.
    std::unique_ptr<void, BlockDeleter> storage_;
    SurfaceView view_;
};

}  // namespace gfx
