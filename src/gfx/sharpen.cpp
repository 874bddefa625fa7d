#include "gfx/sharpen.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace gfx {

namespace {

constexpr int CHANNELS = 4;

// The three-tap filter over `count` bytes, each channel byte with the bytes
// of the same channel before and after it: c + floor((a · (2c − l − r) + 128)
// / 256), which is the stated ((256 + 2a) · c − a · (l + r) + 128) >> 8 with
// 256 · c taken out of the shift. Written byte by byte, with no branch, so
// that the compiler turns it into vector code; it treats every byte alike,
// alpha included, which keep_alpha puts back. Word is the type the products
// are worked in: 16 bits hold them for amounts up to SHORT_AMOUNT, and fill
// twice as many vector lanes.
template <typename Word>
void sharpen_bytes(const std::uint8_t* __restrict before, const std::uint8_t* __restrict centre,
                   const std::uint8_t* __restrict after, std::uint8_t* __restrict out, int count,
                   int amount) {
    const auto weight = static_cast<Word>(amount);
    for (int i = 0; i < count; ++i) {
        const auto c = static_cast<Word>(centre[i]);
        const auto difference = static_cast<Word>(2 * c - before[i] - after[i]);
        const auto change = static_cast<Word>(static_cast<Word>(weight * difference + 128) >> 8);
        out[i] = static_cast<std::uint8_t>(std::clamp<Word>(static_cast<Word>(c + change), 0, 255));
    }
}

// |a · (2c − l − r) + 128| stays under 2^15 for a up to this.
constexpr int SHORT_AMOUNT = 63;

void sharpen_bytes(const std::uint8_t* before, const std::uint8_t* centre,
                   const std::uint8_t* after, std::uint8_t* out, int count, int amount) {
    if (amount >= 0 && amount <= SHORT_AMOUNT) {
        sharpen_bytes<std::int16_t>(before, centre, after, out, count, amount);
    } else {
        sharpen_bytes<int>(before, centre, after, out, count, amount);
    }
}

// The alpha bytes of `original` back into `pixels`.
void keep_alpha(const std::uint32_t* __restrict original, std::uint32_t* __restrict pixels,
                int count) {
    for (int i = 0; i < count; ++i) {
        pixels[i] = (pixels[i] & ~OPAQUE_ALPHA_BITS) | (original[i] & OPAQUE_ALPHA_BITS);
    }
}

const std::uint8_t* bytes(const std::uint32_t* pixels) {
    return reinterpret_cast<const std::uint8_t*>(pixels);
}

// Along one row, `line`, into `out`; the end pixels stand in for their
// missing neighbours.
void sharpen_row(const std::uint32_t* line, std::uint32_t* out, int count, int amount) {
    auto* to = reinterpret_cast<std::uint8_t*>(out);
    const std::uint8_t* first = bytes(line);
    if (count == 1) {
        sharpen_bytes(first, first, first, to, CHANNELS, amount);
    } else {
        const std::uint8_t* last = bytes(line + count - 1);
        sharpen_bytes(first, first, first + CHANNELS, to, CHANNELS, amount);
        sharpen_bytes(first, first + CHANNELS, first + 2 * CHANNELS, to + CHANNELS,
                      (count - 2) * CHANNELS, amount);
        sharpen_bytes(last - CHANNELS, last, last, to + (count - 1) * CHANNELS, CHANNELS, amount);
    }
    keep_alpha(line, out, count);
}

}  // namespace

void sharpen(const SurfaceView& surface, int amount) {
    if (amount == 0) return;
    const int width = surface.width();
    const int height = surface.height();
    if (width == 0 || height == 0) return;
    // One sweep down the surface: each row is filtered along itself into a
    // ring of three, one row ahead, and each output row is the column filter
    // of the ring's rows above, at and below it, written over the original
    // row, which nothing reads again. A large copy is walked once, not twice.
    const auto pixels = static_cast<std::size_t>(width);
    std::vector<std::uint32_t> ring(3 * pixels);
    const auto filtered = [&](int y) {
        return ring.data() + static_cast<std::size_t>(y % 3) * pixels;
    };
    sharpen_row(surface.row(0), filtered(0), width, amount);
    for (int y = 0; y < height; ++y) {
        if (y + 1 < height) sharpen_row(surface.row(y + 1), filtered(y + 1), width, amount);
        const std::uint32_t* centre = filtered(y);
        const std::uint32_t* before = y > 0 ? filtered(y - 1) : centre;
        const std::uint32_t* after = y + 1 < height ? filtered(y + 1) : centre;
        std::uint32_t* row = surface.row(y);
        sharpen_bytes(bytes(before), bytes(centre), bytes(after),
                      reinterpret_cast<std::uint8_t*>(row), width * CHANNELS, amount);
        keep_alpha(centre, row, width);
    }
}

}  // namespace gfx
