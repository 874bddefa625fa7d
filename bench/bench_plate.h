#pragma once

// The tests' generated painting at 2560 × 1440, written once per benchmark
// run into a temporary directory, so the benchmarks need no painted plate.png.

#include <filesystem>

#include "gfx/image_io.h"
#include "support/generated_painting.h"
#include "support/temporary_directory.h"

namespace ravelmoor::bench_support {

inline constexpr int PAINTING_W = 2560;
inline constexpr int PAINTING_H = 1440;

// The one painting of this run, made on first use.
inline const std::filesystem::path& bench_plate_path() {
    static const testing_support::TemporaryDirectory directory;
    static const std::filesystem::path path = [] {
        std::filesystem::path plate = directory.path() / "plate.png";
        gfx::save_png(testing_support::generated_painting(PAINTING_W, PAINTING_H), plate);
        return plate;
    }();
    return path;
}

}  // namespace ravelmoor::bench_support
