/*
 * Converts the float image to an opaque 8-bit surface, pixel by pixel, and passes it to the PNG
 * writer.
 */
#include "paint_plate/png_writer.h"

#include <cmath>
#include <cstdint>

#include "gfx/image_io.h"
#include "gfx/surface.h"

namespace paint {
namespace {

std::uint8_t to_byte(float value) {
    // The clamp comes before the cast because a byte wraps: 256 would become 0, turning an
    // overbright channel black.
    const float clamped = value < 0.0F ? 0.0F : (value > 255.0F ? 255.0F : value);
    return static_cast<std::uint8_t>(std::lround(clamped));
}

}  // namespace

void write_png(const Image& image, const std::filesystem::path& path) {
    gfx::Surface pixels =
        gfx::Surface::create(image.width(), image.height(), gfx::PixelFormat::Opaque);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const Rgb c = image.at(x, y);
            pixels.set_pixel(x, y, {to_byte(c.r), to_byte(c.g), to_byte(c.b), 255});
        }
    }
    gfx::save_png(pixels, path, gfx::PngCompression::Small);
}

}  // namespace paint
