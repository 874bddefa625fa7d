// libFuzzer target for the PNG loader: any bytes, read as a painting would be.
// Built and run by scripts/test.sh (see the README); the seeds are in corpus/.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <stdexcept>

#include "gfx/image_io.h"

namespace {

// The painting's side limit, with fewer pixels in all than a painting may
// have, so that a fuzzed header cannot make every run clear 256 MiB.
constexpr gfx::ImageLimits FUZZ_LIMITS{16384, 1 << 20};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // fmemopen refuses an empty buffer; the unit tests cover the empty file.
    if (size == 0) return 0;
    std::FILE* file = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    if (file == nullptr) return 0;
    try {
        const gfx::Surface image = gfx::decode_opaque_png(file, "plate.png", FUZZ_LIMITS);
        // Every pixel of a decoded painting is opaque.
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixel(x, y).a != 255) __builtin_trap();
            }
        }
    } catch (const std::runtime_error&) {
        // A refused file is the expected outcome for most inputs.
    }
    std::fclose(file);
    return 0;
}
