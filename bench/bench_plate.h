#pragma once

// A generated 2560 × 1440 painting, written once per benchmark run into a
// temporary directory, so the benchmarks need no painted plate.png.

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include "gfx/image_io.h"
#include "gfx/surface.h"

namespace ravelmoor::bench_support {

inline constexpr int PAINTING_W = 2560;
inline constexpr int PAINTING_H = 1440;

class BenchPlate {
  public:
    BenchPlate() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "ravelmoor_bench_XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        directory_ = pattern;
        path_ = directory_ / "plate.png";
        gfx::Surface painting =
            gfx::Surface::create(PAINTING_W, PAINTING_H, gfx::PixelFormat::Opaque);
        for (int y = 0; y < PAINTING_H; ++y) {
            for (int x = 0; x < PAINTING_W; ++x) {
                painting.set_pixel(x, y,
                                   {static_cast<std::uint8_t>(x * 255 / PAINTING_W),
                                    static_cast<std::uint8_t>(y * 255 / PAINTING_H),
                                    static_cast<std::uint8_t>((x ^ y) & 0xFF), 255});
            }
        }
        gfx::save_png(painting, path_);
    }
    ~BenchPlate() {
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }
    BenchPlate(const BenchPlate&) = delete;
    BenchPlate& operator=(const BenchPlate&) = delete;

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path directory_;
    std::filesystem::path path_;
};

// The one painting of this run, made on first use.
inline const std::filesystem::path& bench_plate_path() {
    static const BenchPlate plate;
    return plate.path();
}

}  // namespace ravelmoor::bench_support
