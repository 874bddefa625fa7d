// Every vector kernel the build holds (SSE2 and AVX2, or NEON) against the
// scalar reference, bit for bit, on random pixels at every alignment and
// with tails of 0 to 33 pixels.

#include <gtest/gtest.h>

#if defined(__arm__)
#include <asm/hwcap.h>
#include <sys/auxv.h>
#endif

#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "gfx/blend_kernels.h"
#include "gfx/cpu.h"
#include "gfx/kernel_set.h"
#include "gfx/pixel_ops.h"
#include "gfx/scale.h"
#include "gfx/scale_kernels.h"
#include "support/scale_weights.h"

namespace gfx {

// How Google Test shows the parameter in its messages: found by argument-
// dependent lookup, so in the namespace of Isa.
void PrintTo(Isa isa, std::ostream* out);
void PrintTo(Isa isa, std::ostream* out) { *out << isa_name(isa); }

namespace {

constexpr int MAX_OFFSET = 8;   // pixels: covers every alignment of a 32-byte register
constexpr int MAX_LENGTH = 33;  // pixels: every tail length of 2-, 4- and 8-pixel loops
constexpr std::uint8_t SURFACE_ALPHAS[] = {255, 254, 128, 1, 0};

std::uint32_t word(std::mt19937& engine) { return static_cast<std::uint32_t>(engine()); }

std::string isa_param_name(const ::testing::TestParamInfo<Isa>& info) {
    return std::string(isa_name(info.param));
}

// The instruction sets this build holds kernels for, with or without the
// scalar one.
std::vector<Isa> built_isas(bool with_scalar) {
    std::vector<Isa> isas;
    for (const Isa isa : EVERY_ISA) {
        if (kernels::kernel_set(isa) != nullptr && (with_scalar || isa != Isa::Scalar)) {
            isas.push_back(isa);
        }
    }
    return isas;
}

// One instruction set's kernels, each test run for every set the build
// holds; those this processor cannot run are skipped, and say so.
class KernelVariant : public ::testing::TestWithParam<Isa> {
  protected:
    void SetUp() override {
        if (!cpu_runs(GetParam())) {
            GTEST_SKIP() << "this processor has no " << isa_name(GetParam());
        }
    }

    static const kernels::KernelSet& set() { return *kernels::kernel_set(GetParam()); }
};

// The vector builds against the scalar kernel of the same name.
class BlendKernels : public KernelVariant {};
class ScaleKernels : public KernelVariant {};
// Kernels for one solid colour, every build (the scalar one too) against the
// general scalar kernel fed a row of that colour.
class SolidColorKernels : public KernelVariant {};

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

TEST_P(BlendKernels, AlphaRowMatchesTheScalarReference) {
    const kernels::BlendAlphaRow kernel = set().blend_alpha_row;
    expect_blend_matches<kernels::BlendAlphaRow>(kernels::blend_alpha_row_scalar, kernel, true);
}

TEST_P(SolidColorKernels, MaskRowMatchesTheAlphaRowOfTheColour) {
    // The mask kernels against the scalar alpha-row kernel over the row of
    // the colour with the mask's alphas: runs of 0 and 255 beside random
    // alphas, every start offset and tail, full and partial surface alpha.
    const kernels::BlendMaskRow kernel = set().blend_mask_row;
    std::mt19937 engine(17);
    // The fog's tint, and the extremes a signed byte must hold.
    for (const Rgb color :
         {Rgb{182, 192, 208}, Rgb{0, 0, 0}, Rgb{255, 255, 255}, Rgb{127, 128, 1}}) {
        for (int count = 0; count <= 300; count += count < 40 ? 1 : 37) {
            for (const int strength_value : {255, 254, 128, 1}) {
                const auto strength = static_cast<std::uint8_t>(strength_value);
                std::vector<std::uint8_t> alphas(static_cast<std::size_t>(count) + 3);
                for (std::size_t i = 0; i < alphas.size(); ++i) {
                    const int kind = static_cast<int>((i / 11 + word(engine) % 2) % 3);
                    alphas[i] = kind == 0   ? 0
                                : kind == 1 ? 255
                                            : static_cast<std::uint8_t>(word(engine));
                }
                const int start = count % 3;
                std::vector<std::uint32_t> pixels(static_cast<std::size_t>(count));
                for (int i = 0; i < count; ++i) {
                    pixels[i] = pack({color.r, color.g, color.b, alphas[start + i]});
                }
                std::vector<std::uint32_t> expected = opaque_pixels(engine, pixels.size());
                std::vector<std::uint32_t> actual = expected;
                kernels::blend_alpha_row_scalar(pixels.data(), expected.data(), count, strength);
                kernel(alphas.data() + start, color, actual.data(), count, strength);
                ASSERT_EQ(actual, expected) << count << " pixels at strength " << int{strength};
            }
        }
    }
}

TEST_P(BlendKernels, ConstantRowMatchesTheScalarReference) {
    const kernels::BlendConstantRow kernel = set().blend_constant_row;
    expect_blend_matches<kernels::BlendConstantRow>(kernels::blend_constant_row_scalar, kernel,
                                                    false);
    // The constant kernel ignores the source's alpha byte.
    expect_blend_matches<kernels::BlendConstantRow>(kernels::blend_constant_row_scalar, kernel,
                                                    true);
}

TEST_P(SolidColorKernels, ColorRowMatchesBlendingASolidRow) {
    const kernels::BlendColorRow kernel = set().blend_color_row;
    const Rgb colors[] = {{198, 208, 222}, {0, 0, 0}, {255, 255, 255}, {1, 128, 254}};
    std::mt19937 engine(19);
    for (const Rgb color : colors) {
        for (int alpha = 0; alpha < 256; alpha += 3) {
            const int offset = alpha % MAX_OFFSET;
            const int length = alpha % (MAX_LENGTH + 1);
            const std::vector<std::uint32_t> solid(MAX_OFFSET + MAX_LENGTH,
                                                   pack(with_alpha(color, 255)));
            std::vector<std::uint32_t> expected = opaque_pixels(engine, solid.size());
            std::vector<std::uint32_t> got = expected;
            kernels::blend_constant_row_scalar(solid.data(), expected.data() + offset, length,
                                               static_cast<std::uint8_t>(alpha));
            kernel(got.data() + offset, length, color, static_cast<std::uint8_t>(alpha));
            ASSERT_EQ(got, expected) << "alpha " << alpha << ", length " << length;
        }
    }
}

TEST_P(BlendKernels, EveryChannelValueAndAlphaAgree) {
    const kernels::BlendAlphaRow kernel = set().blend_alpha_row;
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
        std::vector<std::uint32_t> got = destination;
        kernel(source.data(), got.data(), count, strength);
        EXPECT_EQ(got, expected) << int{strength};
    }
}

using testing_support::random_weights;

TEST_P(ScaleKernels, RowPassMatchesTheScalarReference) {
    const kernels::ScaleRowsKernel kernel = set().scale_rows;
    std::mt19937 engine(11);
    for (int taps = 1; taps <= 6; ++taps) {
        for (int offset = 0; offset < MAX_OFFSET; ++offset) {
            for (int length = 0; length <= MAX_LENGTH; ++length) {
                const std::size_t size = MAX_OFFSET + MAX_LENGTH;
                std::vector<std::vector<std::uint32_t>> rows;
                std::vector<const std::uint32_t*> pointers;
                for (int k = 0; k < taps; ++k) {
                    rows.push_back(overlay_pixels(engine, size));
                    pointers.push_back(rows.back().data() + (offset + k) % MAX_OFFSET);
                }
                const int real = std::max(1, taps - static_cast<int>(word(engine) % 2));
                const std::vector<std::uint8_t> weights = random_weights(engine, real, taps);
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

// Horizontal tables for `count` output pixels, with first[] rising by
// `step_num / step_den` source pixels per output pixel, plus the documented
// permute layout built here on its own.
struct ColumnTables {
    std::vector<std::int32_t> first;
    std::vector<std::uint8_t> weights;
    std::vector<std::int32_t> quad_first;
    std::vector<std::int32_t> lanes;
    std::vector<std::uint8_t> lane_weights;
    kernels::ColumnTaps taps;
    int readable = 0;
};

ColumnTables column_tables(std::mt19937& engine, int count, int taps, int step_num, int step_den,
                           int start) {
    ColumnTables tables;
    for (int i = 0; i < count; ++i) {
        tables.first.push_back(start + i * step_num / step_den);
        const int real = 1 + static_cast<int>(word(engine) % taps);
        const std::vector<std::uint8_t> own = random_weights(engine, real, taps);
        tables.weights.insert(tables.weights.end(), own.begin(), own.end());
        tables.readable = std::max(tables.readable, tables.first.back() + taps);
    }
    const int quads = count / 4;
    int blocks = 0;
    for (int q = 0; q < quads; ++q) {
        const int span = tables.first[q * 4 + 3] + taps - tables.first[q * 4];
        blocks = std::max(blocks, (span + 7) / 8);
    }
    if (blocks > kernels::MAX_BLOCKS) blocks = 0;
    for (int q = 0; q < quads && blocks > 0; ++q) {
        const int base = tables.first[q * 4];
        tables.quad_first.push_back(base);
        tables.readable = std::max(tables.readable, base + blocks * 8);
        for (int pair = 0; pair < taps / 2; ++pair) {
            for (int d = 0; d < 8; ++d) {
                const int offset = tables.first[q * 4 + d / 2] + 2 * pair + d % 2 - base;
                std::uint32_t lane = static_cast<std::uint32_t>(offset % 8);
                if (offset >= 8) lane |= 0x80000000u;
                if (offset >= 16) lane |= 0x40000000u;
                tables.lanes.push_back(static_cast<std::int32_t>(lane));
            }
            for (int j = 0; j < 4; ++j) {
                for (int channel = 0; channel < 4; ++channel) {
                    for (int member = 0; member < 2; ++member) {
                        tables.lane_weights.push_back(
                            tables.weights[(q * 4 + j) * taps + 2 * pair + member]);
                    }
                }
            }
        }
    }
    tables.taps = {taps,
                   tables.first.data(),
                   tables.weights.data(),
                   blocks,
                   tables.quad_first.data(),
                   tables.lanes.data(),
                   tables.lane_weights.data()};
    return tables;
}

TEST_P(ScaleKernels, ColumnPassMatchesTheScalarReference) {
    const kernels::ScaleColumnsKernel kernel = set().scale_columns;
    // Source steps per output pixel: growing, near 1, the camera's shrinks,
    // and one too steep for the permute layout (its fallback).
    const std::pair<int, int> steps[] = {{1, 3}, {2, 3}, {1, 1}, {13, 10}, {2, 1}, {5, 2}, {4, 1}};
    std::mt19937 engine(13);
    for (const auto& [step_num, step_den] : steps) {
        for (int taps = 2; taps <= 6; taps += 2) {
            for (int offset = 0; offset < MAX_OFFSET; ++offset) {
                for (int length = 0; length <= MAX_LENGTH; ++length) {
                    const ColumnTables tables =
                        column_tables(engine, length, taps, step_num, step_den, offset);
                    const std::vector<std::uint32_t> source =
                        overlay_pixels(engine, static_cast<std::size_t>(tables.readable + 1));
                    std::vector<std::uint32_t> expected(MAX_OFFSET + MAX_LENGTH, 0xDEADBEEFu);
                    std::vector<std::uint32_t> got = expected;
                    kernels::scale_columns_scalar(source.data(), tables.taps,
                                                  expected.data() + offset, length);
                    kernel(source.data(), tables.taps, got.data() + offset, length);
                    ASSERT_EQ(got, expected)
                        << "step " << step_num << "/" << step_den << ", " << taps
                        << " taps, offset " << offset << ", length " << length;
                }
            }
        }
    }
}

// A build without vector kernels (RAVELMOOR_SIMD=OFF, or a processor with
// none) has no parameters for the vector suites.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(BlendKernels);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ScaleKernels);
INSTANTIATE_TEST_SUITE_P(Vector, BlendKernels, ::testing::ValuesIn(built_isas(false)),
                         isa_param_name);
INSTANTIATE_TEST_SUITE_P(Vector, ScaleKernels, ::testing::ValuesIn(built_isas(false)),
                         isa_param_name);
INSTANTIATE_TEST_SUITE_P(Every, SolidColorKernels, ::testing::ValuesIn(built_isas(true)),
                         isa_param_name);

// The set the program draws with is the fastest one the build holds that this
// processor runs, the processor asked here on its own: AVX2 where it says it
// has it, else SSE2 on x86-64; NEON on arm64, and on 32-bit ARM where the
// kernel reports it; the scalar set everywhere else.
TEST(KernelSet, ChosenSetIsTheFastestTheProcessorRuns) {
    Isa expected = Isa::Scalar;
#if defined(__x86_64__)
    if (kernels::kernel_set(Isa::Sse2) != nullptr) expected = Isa::Sse2;
    if (kernels::kernel_set(Isa::Avx2) != nullptr && __builtin_cpu_supports("avx2")) {
        expected = Isa::Avx2;
    }
#elif defined(__aarch64__)
    if (kernels::kernel_set(Isa::Neon) != nullptr) expected = Isa::Neon;
#elif defined(__arm__)
    if (kernels::kernel_set(Isa::Neon) != nullptr && (getauxval(AT_HWCAP) & HWCAP_NEON) != 0) {
        expected = Isa::Neon;
    }
#endif
    EXPECT_EQ(kernels::best_kernel_set().isa, expected);
}

}  // namespace
}  // namespace gfx
