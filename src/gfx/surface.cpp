#include "gfx/surface.h"

#include <sys/mman.h>

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

namespace gfx {

namespace {

// Rows start on a cache line, so the SIMD kernels never split a load across
// two lines at a row's first pixel.
constexpr std::size_t ROW_ALIGN_BYTES = 64;
constexpr std::ptrdiff_t ROW_ALIGN_PIXELS = ROW_ALIGN_BYTES / sizeof(std::uint32_t);

// Blocks written whole at once from this size on are mapped on their own, on
// a huge-page boundary, and offered to the kernel for huge pages: one fault
// per 2 MiB instead of one per 4 KiB. A 33 MB painting's first touch took
// 96-118 ms in small pages and 57 ms in huge ones.
constexpr std::size_t HUGE_PAGE_BYTES = 2 * 1024 * 1024;
constexpr std::size_t HUGE_BLOCK_MIN_BYTES = 4 * HUGE_PAGE_BYTES;
// Blocks from this size on are mapped on their own and unmapped when freed.
// Left to malloc, they would be mapped too, until the first one was freed:
// malloc then raises its threshold for mapping to that size, and later blocks
// below it come from the heap, whose freed memory stays resident. Building
// the layers frees many such blocks (each fog band's working surface); the
// glow discs, below this size, are left to the heap, which reuses them.
constexpr std::size_t MAPPED_BLOCK_MIN_BYTES = 1024 * 1024;

// A zeroed block of at least `bytes`, or nothing when the system will not map
// one; sets `mapped` to the bytes to unmap. A huge one starts on a huge-page
// boundary, and only its whole huge pages are offered as such: the tail stays
// in small pages, so that it costs no more memory than it holds.
void* map_block(std::size_t bytes, bool huge, std::size_t& mapped) {
    constexpr std::size_t SMALL_PAGE_BYTES = 4096;
    const std::size_t rounded =
        (bytes + SMALL_PAGE_BYTES - 1) / SMALL_PAGE_BYTES * SMALL_PAGE_BYTES;
    if (!huge) {
        // Fresh anonymous pages read as zeros and cost nothing until touched.
        void* block =
            ::mmap(nullptr, rounded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED) return nullptr;
        mapped = rounded;
        return block;
    }
    const std::size_t padded = rounded + HUGE_PAGE_BYTES;
    void* start =
        ::mmap(nullptr, padded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (start == MAP_FAILED) return nullptr;
    // Trims the map to the aligned part.
    const auto address = reinterpret_cast<std::uintptr_t>(start);
    const std::uintptr_t aligned =
        (address + HUGE_PAGE_BYTES - 1) / HUGE_PAGE_BYTES * HUGE_PAGE_BYTES;
    const std::size_t head = aligned - address;
    if (head > 0) ::munmap(start, head);
    const std::size_t tail = padded - head - rounded;
    if (tail > 0) ::munmap(reinterpret_cast<void*>(aligned + rounded), tail);
#ifdef MADV_HUGEPAGE
    // Only advice: where huge pages are off it fails, and small pages serve.
    ::madvise(reinterpret_cast<void*>(aligned), bytes / HUGE_PAGE_BYTES * HUGE_PAGE_BYTES,
              MADV_HUGEPAGE);
#endif
    mapped = rounded;
    return reinterpret_cast<void*>(aligned);
}

std::uint32_t stored_word(PixelFormat format, Rgba color) {
    if (format == PixelFormat::Opaque) color.a = 255;
    return pack(color);
}

}  // namespace

Rect intersect(const Rect& a, const Rect& b) {
    const int left = std::max(a.x, b.x);
    const int top = std::max(a.y, b.y);
    const long right = std::min(long{a.x} + a.width, long{b.x} + b.width);
    const long bottom = std::min(long{a.y} + a.height, long{b.y} + b.height);
    if (right <= left || bottom <= top) return {};
    return {left, top, static_cast<int>(right - left), static_cast<int>(bottom - top)};
}

Rect unite(const Rect& a, const Rect& b) {
    if (a.empty()) return b.empty() ? Rect{} : b;
    if (b.empty()) return a;
    const int left = std::min(a.x, b.x);
    const int top = std::min(a.y, b.y);
    const int right = std::max(a.x + a.width, b.x + b.width);
    const int bottom = std::max(a.y + a.height, b.y + b.height);
    return {left, top, right - left, bottom - top};
}

SurfaceView SurfaceView::with_alpha(std::uint8_t alpha) const {
    SurfaceView view = *this;
    view.alpha_ = alpha;
    return view;
}

SurfaceView SurfaceView::sub(const Rect& area) const {
    assert(area.x >= 0 && area.y >= 0 && area.width >= 0 && area.height >= 0);
    assert(area.x + area.width <= width_ && area.y + area.height <= height_);
    return {pixels_ + area.y * pitch_ + area.x, area.width, area.height, pitch_, format_, alpha_};
}

Rgba SurfaceView::pixel(int x, int y) const {
    assert(x >= 0 && y >= 0 && x < width_ && y < height_);
    return unpack(row(y)[x]);
}

void SurfaceView::set_pixel(int x, int y, Rgba color) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    row(y)[x] = stored_word(format_, color);
}

void SurfaceView::fill(Rgba color) const { fill_rect(bounds(), color); }

void SurfaceView::fill_rect(const Rect& area, Rgba color) const {
    const Rect clipped = intersect(area, bounds());
    if (clipped.empty()) return;
    const std::uint32_t word = stored_word(format_, color);
    for (int y = clipped.y; y < clipped.y + clipped.height; ++y) {
        std::fill_n(row(y) + clipped.x, clipped.width, word);
    }
}

void Surface::BlockDeleter::operator()(void* block) const {
    if (mapped_bytes != 0) {
        ::munmap(block, mapped_bytes);
    } else {
        std::free(block);
    }
}

Surface Surface::create(int width, int height, PixelFormat format) {
    return allocate(width, height, format, true);
}

Surface Surface::create_for_overwrite(int width, int height, PixelFormat format) {
    return allocate(width, height, format, false);
}

Surface Surface::allocate(int width, int height, PixelFormat format, bool cleared) {
    if (width < 0 || height < 0) throw std::length_error("surface size is negative");
    // Worked out in 64 bits: on a 32-bit machine the padded width of a wide
    // surface alone can overflow the address-sized types.
    const std::int64_t wide_pitch =
        (std::int64_t{width} + ROW_ALIGN_PIXELS - 1) / ROW_ALIGN_PIXELS * ROW_ALIGN_PIXELS;
    constexpr auto max_words = static_cast<std::int64_t>(
        std::min<std::uint64_t>(std::numeric_limits<std::ptrdiff_t>::max(),
                                std::numeric_limits<std::size_t>::max()) /
        4 / 2);
    if (height != 0 && wide_pitch > max_words / height) {
        throw std::length_error("surface too large");
    }
    const auto pitch = static_cast<std::ptrdiff_t>(wide_pitch);
    const std::size_t bytes =
        std::max<std::size_t>(ROW_ALIGN_BYTES, static_cast<std::size_t>(pitch * height) * 4);
    std::size_t mapped = 0;
    void* block = nullptr;
    if (bytes >= MAPPED_BLOCK_MIN_BYTES) {
        block =
            map_block(bytes + ROW_ALIGN_BYTES, !cleared && bytes >= HUGE_BLOCK_MIN_BYTES, mapped);
    }
    if (block == nullptr) {
        // Below that, calloc rather than an aligned allocation and a memset: a block
        // comes from the kernel already zeroed, so no pass writes it, and the
        // pages nothing draws on (most of a full-screen overlay) are never
        // touched.
        block = cleared ? std::calloc(bytes + ROW_ALIGN_BYTES, 1)
                        : std::malloc(bytes + ROW_ALIGN_BYTES);
        if (block == nullptr) throw std::bad_alloc();
    }
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    auto* pixels = reinterpret_cast<std::uint32_t*>((address + ROW_ALIGN_BYTES - 1) /
                                                    ROW_ALIGN_BYTES * ROW_ALIGN_BYTES);

    Surface surface;
    surface.storage_ = std::unique_ptr<void, BlockDeleter>(block, BlockDeleter{mapped});
    surface.view_ = SurfaceView(pixels, width, height, pitch, format);
    // New alpha surfaces are clear; opaque ones start black with their alpha byte set.
    if (cleared && format == PixelFormat::Opaque) surface.fill(Rgba{0, 0, 0, 255});
    return surface;
}

Surface Surface::copy() const { return copy_of(view_); }

Surface Surface::copy_of(const SurfaceView& source) {
    Surface result = create_for_overwrite(source.width(), source.height(), source.format());
    for (int y = 0; y < source.height(); ++y) {
        std::memcpy(result.row(y), source.row(y),
                    static_cast<std::size_t>(source.width()) * sizeof(std::uint32_t));
    }
    result.set_alpha(source.alpha());
    return result;
}

}  // namespace gfx
