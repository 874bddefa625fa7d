// The horizontal pass's shuffle layout and its veiled variants against the
// scalar reference, on tables built here from their documented layout.

#include "gfx/scale_kernels.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "gfx/blend_kernels.h"
#include "gfx/cpu.h"
#include "gfx/kernel_set.h"
#include "support/scale_weights.h"

namespace gfx {
namespace {

constexpr int MAX_LENGTH = 41;  // output pixels: several quads and every tail length

std::vector<std::uint32_t> random_pixels(std::mt19937& engine, int count) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(count));
    for (auto& pixel : pixels) pixel = static_cast<std::uint32_t>(engine());
    return pixels;
}

using testing_support::random_weights;

// Tables for `count` output pixels whose starts rise by random steps of at
// most `max_step` source pixels, with the shuffle layout when the steps
// within each pair of neighbours allow it.
struct ShuffleTables {
    std::vector<std::int32_t> first;
    std::vector<std::uint8_t> weights;
    std::vector<std::uint8_t> lane_weights;
    std::vector<std::uint8_t> shuffles;
    kernels::ColumnTaps taps;
    int readable = 0;
};

ShuffleTables shuffle_tables(std::mt19937& engine, int count, int taps, int max_step) {
    ShuffleTables tables;
    int start = static_cast<int>(engine() % 3);
    for (int i = 0; i < count; ++i) {
        tables.first.push_back(start);
        start += static_cast<int>(engine() % (max_step + 1));
        const std::vector<std::uint8_t> own =
            random_weights(engine, 1 + static_cast<int>(engine() % taps), taps);
        tables.weights.insert(tables.weights.end(), own.begin(), own.end());
        tables.readable = std::max(tables.readable, tables.first.back() + taps + 2);
    }
    const int pairs = taps / 2;
    for (int q = 0; q < count / kernels::QUAD; ++q) {
        const std::int32_t* first = tables.first.data() + q * kernels::QUAD;
        tables.shuffles.push_back(static_cast<std::uint8_t>(
            (kernels::MAX_PAIR_STEP + 1) * (first[1] - first[0]) + first[3] - first[2]));
        for (int p = 0; p < pairs; ++p) {
            for (int j = 0; j < kernels::QUAD; ++j) {
                for (int channel = 0; channel < 4; ++channel) {
                    for (int member = 0; member < 2; ++member) {
                        tables.lane_weights.push_back(
                            tables.weights[(q * kernels::QUAD + j) * taps + 2 * p + member]);
                    }
                }
            }
        }
    }
    tables.taps.taps = taps;
    tables.taps.first = tables.first.data();
    tables.taps.weights = tables.weights.data();
    tables.taps.lane_weights = tables.lane_weights.data();
    tables.taps.shuffles = tables.shuffles.data();
    return tables;
}

// Every set's horizontal pass, plain and veiled, on tables that carry the
// shuffle layout: the AVX2 kernels read it, the others must not be misled by it.
TEST(ScaleShuffleLayout, EverySetMatchesTheScalarReferenceWithAndWithoutVeil) {
    for (const Isa isa : EVERY_ISA) {
        const kernels::KernelSet* set = kernels::kernel_set(isa);
        if (set == nullptr || !cpu_runs(isa)) continue;
        SCOPED_TRACE(isa_name(isa));
        std::mt19937 engine(23);
        const Rgb color{198, 208, 222};
        for (int max_step = 0; max_step <= kernels::MAX_PAIR_STEP; ++max_step) {
            for (int taps = 2; taps <= 6; taps += 2) {
                for (int length = 0; length <= MAX_LENGTH; ++length) {
                    const ShuffleTables tables = shuffle_tables(engine, length, taps, max_step);
                    const std::vector<std::uint32_t> source =
                        random_pixels(engine, tables.readable + 1);
                    std::vector<std::uint32_t> expected(MAX_LENGTH, 0xDEADBEEFu);
                    std::vector<std::uint32_t> got = expected;
                    kernels::scale_columns_scalar(source.data(), tables.taps, expected.data(),
                                                  length);
                    set->scale_columns(source.data(), tables.taps, got.data(), length);
                    ASSERT_EQ(got, expected)
                        << "step " << max_step << ", " << taps << " taps, length " << length;

                    const auto alpha = static_cast<std::uint8_t>(1 + engine() % 255);
                    kernels::blend_color_row_scalar(expected.data(), length, color, alpha);
                    set->scale_columns_veiled(source.data(), tables.taps, color, alpha, got.data(),
                                              length);
                    ASSERT_EQ(got, expected) << "veiled at " << int{alpha} << ", step " << max_step
                                             << ", " << taps << " taps, length " << length;
                }
            }
        }
    }
}

// The scalar veiled pass is the reference the others are held to, so it is
// checked against its definition: scaling, then blending the colour.
TEST(ScaleShuffleLayout, ScalarVeiledPassIsScalingThenBlending) {
    std::mt19937 engine(29);
    const Rgb color{0, 255, 7};
    const ShuffleTables tables = shuffle_tables(engine, MAX_LENGTH, 4, kernels::MAX_PAIR_STEP);
    const std::vector<std::uint32_t> source = random_pixels(engine, tables.readable + 1);
    std::vector<std::uint32_t> expected(MAX_LENGTH);
    kernels::scale_columns_scalar(source.data(), tables.taps, expected.data(), MAX_LENGTH);
    kernels::blend_color_row_scalar(expected.data(), MAX_LENGTH, color, 120);
    std::vector<std::uint32_t> got(MAX_LENGTH);
    kernels::scale_columns_veiled_scalar(source.data(), tables.taps, color, 120, got.data(),
                                         MAX_LENGTH);
    EXPECT_EQ(got, expected);
}

}  // namespace
}  // namespace gfx
