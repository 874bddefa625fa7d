#pragma once

// Random weights for one output pixel of the scaler, as the kernel tests feed
// them to every instruction set and to the scalar reference alike.

#include <cstdint>
#include <random>
#include <vector>

#include "gfx/scale.h"

namespace gfx::testing_support {

// Weights summing to SCALE_WEIGHT_ONE over `real` taps, then zeros up to
// `total`; now and then a single full weight.
inline std::vector<std::uint8_t> random_weights(std::mt19937& engine, int real, int total) {
    const auto draw = [&engine] { return static_cast<std::uint32_t>(engine()); };
    std::vector<std::uint8_t> weights(static_cast<std::size_t>(total), 0);
    if (draw() % 7 == 0) {
        weights[draw() % real] = SCALE_WEIGHT_ONE;
        return weights;
    }
    std::uint32_t left = SCALE_WEIGHT_ONE;
    for (int k = 0; k + 1 < real; ++k) {
        const std::uint32_t weight = draw() % (left + 1);
        weights[k] = static_cast<std::uint8_t>(weight);
        left -= weight;
    }
    weights[real - 1] = static_cast<std::uint8_t>(left);
    return weights;
}

}  // namespace gfx::testing_support
