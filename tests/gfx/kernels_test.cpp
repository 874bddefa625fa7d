// The SSE2 and AVX2 kernels against the scalar reference, bit for bit, on
// random pixels at every alignment and with tails of 0 to 33 pixels.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "gfx/blend_kernels.h"
#include "gfx/cpu.h"
#include "gfx/scale.h"
#include "gfx/scale_kernels.h"

namespace gfx {
namespace {

constexpr int MAX_OFFSET = 8;   // pixels: covers every alignment of a 32-byte register
constexpr int MAX_LENGTH = 33;  // pixels: every tail length of 4- and 8-pixel loops
constexpr std::uint8_t SURFACE_ALPHAS[] = {255, 254, 128, 1, 0};

struct Variant {
    const char* name;
    bool needs_avx2;
};

std::uint32_t word(std::mt19937& engine) { return static_cast<std::uint32_t>(engine()); }

bool runnable(const Variant& variant) { return !variant.needs_avx2 || cpu_has_avx2(); }

// Pixels whose alpha is mostly 0 or 255 with runs, as in real overlays, plus
// random ones, so the kernels' skip and copy paths meet blended neighbours.
std::vector<std::uint32_t> overlay_pixels(std::mt19937& engine, std::size_t count) {
    std::vector<std::uint32_t> pixels(count);
    std::uniform_int_distribution<int> kind(0, 5);
    int current = kind(engine);
    for (std::uint32_t& pixel : pixels) {
        if (word(engine) % 5 == 0) current = kind(engine);
        std::uint32_t alpha = 0;
        if (current == 0 || current == 1) alpha = 0;
        if (current == 2 || current == 3) alpha = 255;
        if (current >= 4) alpha = word(engine) & 0xFFu;
        pixel = (word(engine) & 0x00FFFFFFu) | (alpha << 24);
    }
    return pixels;
}

std::vector<std::uint32_t> opaque_pixels(std::mt19937& engine, std::size_t count) {
    std::vector<std::uint32_t> pixels(count);
    for (std::uint32_t& pixel : pixels) pixel = word(engine) | 0xFF000000u;
    return pixels;
}

template <typename Kernel>
void expect_blend_matches(Kernel reference, Kernel candidate, bool overlay_source) {
    std::mt19937 engine(7);
    for (int source_offset = 0; source_offset < MAX_OFFSET; ++source_offset) {
        for (int destination_offset = 0; destination_offset < MAX_OFFSET; destination_offset += 3) {
            for (int length = 0; length <= MAX_LENGTH; ++length) {
                for (std::uint8_t alpha : SURFACE_ALPHAS) {
                    const std::size_t size = MAX_OFFSET + MAX_LENGTH;
                    const std::vector<std::uint32_t> source =
                        overlay_source ? overlay_pixels(engine, size) : opaque_pixels(engine, size);
                    std::vector<std::uint32_t> expected = opaque_pixels(engine, size);
                    std::vector<std::uint32_t> got = expected;
                    reference(source.data() + source_offset, expected.data() + destination_offset,
                              length, alpha);
                    candidate(source.data() + source_offset, got.data() + destination_offset,
                              length, alpha);
                    // The whole buffer: pixels past the row must be untouched too.
                    ASSERT_EQ(got, expected)
                        << "offsets " << source_offset << "/" << destination_offset << ", length "
                        << length << ", alpha " << int{alpha};
                }
            }
        }
    }
}

TEST(BlendKernels, AlphaRowVariantsMatchTheScalarReference) {
    const std::pair<Variant, kernels::BlendAlphaRow> variants[] = {
        {{"sse2", false}, kernels::blend_alpha_row_sse2},
        {{"avx2", true}, kernels::blend_alpha_row_avx2}};
    for (const auto& [variant, kernel] : variants) {
        if (!runnable(variant)) continue;
        SCOPED_TRACE(variant.name);
        expect_blend_matches<kernels::BlendAlphaRow>(kernels::blend_alpha_row_scalar, kernel, true);
    }
}

TEST(BlendKernels, ConstantRowVariantsMatchTheScalarReference) {
    const std::pair<Variant, kernels::BlendConstantRow> variants[] = {
        {{"sse2", false}, kernels::blend_constant_row_sse2},
        {{"avx2", true}, kernels::blend_constant_row_avx2}};
    for (const auto& [variant, kernel] : variants) {
        if (!runnable(variant)) continue;
        SCOPED_TRACE(variant.name);
        expect_blend_matches<kernels::BlendConstantRow>(kernels::blend_constant_row_scalar, kernel,
                                                        false);
        // The constant kernel ignores the source's alpha byte.
        expect_blend_matches<kernels::BlendConstantRow>(kernels::blend_constant_row_scalar, kernel,
                                                        true);
    }
}

TEST(BlendKernels, EveryChannelValueAndAlphaAgree) {
    // All 256 x 256 (value, alpha) pairs in the source against a fixed ramp
    // of destinations, so no rounding case is left to chance.
    std::vector<std::uint32_t> source;
    std::vector<std::uint32_t> destination;
    for (std::uint32_t alpha = 0; alpha < 256; ++alpha) {
        for (std::uint32_t value = 0; value < 256; ++value) {
            source.push_back((alpha << 24) | (value << 16) | ((255 - value) << 8) | value);
            destination.push_back(0xFF000000u | ((value * 7 + alpha) & 0xFFu) << 16 | (alpha << 8) |
                                  (255 - alpha));
        }
    }
    const auto count = static_cast<int>(source.size());
    for (std::uint8_t strength : SURFACE_ALPHAS) {
        std::vector<std::uint32_t> expected = destination;
        kernels::blend_alpha_row_scalar(source.data(), expected.data(), count, strength);
        std::vector<std::uint32_t> sse2 = destination;
        kernels::blend_alpha_row_sse2(source.data(), sse2.data(), count, strength);
        EXPECT_EQ(sse2, expected) << int{strength};
        if (cpu_has_avx2()) {
            std::vector<std::uint32_t> avx2 = destination;
            kernels::blend_alpha_row_avx2(source.data(), avx2.data(), count, strength);
            EXPECT_EQ(avx2, expected) << int{strength};
        }
    }
}

// Random non-negative weights summing to SCALE_WEIGHT_ONE, `real` of them
// followed by zero padding up to `total`.
std::vector<std::int16_t> random_weights(std::mt19937& engine, int real, int total) {
    std::vector<std::int16_t> weights(static_cast<std::size_t>(total), 0);
    int left = SCALE_WEIGHT_ONE;
    for (int k = 0; k + 1 < real; ++k) {
        const int weight = static_cast<int>(word(engine) % static_cast<std::uint32_t>(left + 1));
        weights[k] = static_cast<std::int16_t>(weight);
        left -= weight;
    }
    weights[real - 1] = static_cast<std::int16_t>(left);
    // Extremes too: one full weight, or an even split.
    if (word(engine) % 7 == 0) {
        std::fill(weights.begin(), weights.end(), 0);
        weights[word(engine) % real] = SCALE_WEIGHT_ONE;
    }
    return weights;
}

TEST(ScaleKernels, RowPassVariantsMatchTheScalarReference) {
    const std::pair<Variant, kernels::ScaleRowsKernel> variants[] = {
        {{"sse2", false}, kernels::scale_rows_sse2}, {{"avx2", true}, kernels::scale_rows_avx2}};
    std::mt19937 engine(11);
    for (const auto& [variant, kernel] : variants) {
        if (!runnable(variant)) continue;
        SCOPED_TRACE(variant.name);
        for (int taps = 2; taps <= 8; taps += 2) {
            for (int offset = 0; offset < MAX_OFFSET; ++offset) {
                for (int length = 0; length <= MAX_LENGTH; ++length) {
                    const std::size_t size = MAX_OFFSET + MAX_LENGTH;
                    std::vector<std::vector<std::uint32_t>> rows;
                    std::vector<const std::uint32_t*> pointers;
                    for (int k = 0; k < taps; ++k) {
                        rows.push_back(overlay_pixels(engine, size));
                        pointers.push_back(rows.back().data() + (offset + k) % MAX_OFFSET);
                    }
                    const int real = taps - static_cast<int>(word(engine) % 2);
                    const std::vector<std::int16_t> weights = random_weights(engine, real, taps);
                    std::vector<std::uint32_t> expected(size, 0xDEADBEEFu);
                    std::vector<std::uint32_t> got = expected;
                    kernels::scale_rows_scalar(pointers.data(), weights.data(), taps,
                                               expected.data() + offset, length);
                    kernel(pointers.data(), weights.data(), taps, got.data() + offset, length);
                    ASSERT_EQ(got, expected)
                        << taps << " taps, offset " << offset << ", length " << length;
                }
            }
        }
    }
}

// The documented pmaddwd layout of kernels::ColumnTaps::paired, built here
// on its own from the plain weights.
std::vector<std::int16_t> paired_layout(const std::vector<std::int16_t>& weights, int groups,
                                        int count) {
    const int per_pixel = groups * kernels::COLUMN_GROUP_TAPS;
    std::vector<std::int16_t> paired(static_cast<std::size_t>((count + 1) / 2) * groups * 32, 0);
    for (int i = 0; i < count; ++i) {
        for (int g = 0; g < groups; ++g) {
            for (int lane = 0; lane < 4; ++lane) {
                for (int pair = 0; pair < 2; ++pair) {
                    for (int member = 0; member < 2; ++member) {
                        const std::size_t at = static_cast<std::size_t>((i / 2) * groups + g) * 32 +
                                               pair * 16 + (i % 2) * 8 + lane * 2 + member;
                        paired[at] = weights[i * per_pixel + g * 4 + pair * 2 + member];
                    }
                }
            }
        }
    }
    return paired;
}

TEST(ScaleKernels, ColumnPassVariantsMatchTheScalarReference) {
    const std::pair<Variant, kernels::ScaleColumnsKernel> variants[] = {
        {{"sse2", false}, kernels::scale_columns_sse2},
        {{"avx2", true}, kernels::scale_columns_avx2}};
    std::mt19937 engine(13);
    for (const auto& [variant, kernel] : variants) {
        if (!runnable(variant)) continue;
        SCOPED_TRACE(variant.name);
        for (int groups = 1; groups <= 3; ++groups) {
            const int per_pixel = groups * kernels::COLUMN_GROUP_TAPS;
            for (int offset = 0; offset < MAX_OFFSET; ++offset) {
                for (int length = 0; length <= MAX_LENGTH; ++length) {
                    const int source_length = 3 * MAX_LENGTH;
                    const std::vector<std::uint32_t> source =
                        overlay_pixels(engine, static_cast<std::size_t>(source_length + per_pixel));
                    std::vector<std::int32_t> first;
                    std::vector<std::int16_t> weights;
                    for (int i = 0; i < length; ++i) {
                        first.push_back(static_cast<std::int32_t>(word(engine) % source_length));
                        const int real = 1 + static_cast<int>(word(engine) % per_pixel);
                        const std::vector<std::int16_t> own =
                            random_weights(engine, real, per_pixel);
                        weights.insert(weights.end(), own.begin(), own.end());
                    }
                    const std::vector<std::int16_t> paired = paired_layout(weights, groups, length);
                    const kernels::ColumnTaps taps{groups, first.data(), weights.data(),
                                                   paired.data()};
                    std::vector<std::uint32_t> expected(MAX_OFFSET + MAX_LENGTH, 0xDEADBEEFu);
                    std::vector<std::uint32_t> got = expected;
                    kernels::scale_columns_scalar(source.data(), taps, expected.data() + offset,
                                                  length);
                    kernel(source.data(), taps, got.data() + offset, length);
                    ASSERT_EQ(got, expected)
                        << groups << " groups, offset " << offset << ", length " << length;
                }
            }
        }
    }
}

}  // namespace
}  // namespace gfx
