#include "gfx/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <random>
#include <set>
#include <vector>

namespace gfx {
namespace {

constexpr std::uint32_t SEED = 53;

TEST(Random, SameSeedGivesTheSameSequence) {
    Random first(SEED);
    Random second(SEED);
    Random other(SEED + 1);
    int differences = 0;
    for (int i = 0; i < 1000; ++i) {
        const double value = first.random();
        EXPECT_EQ(value, second.random());
        differences += value != other.random() ? 1 : 0;
        EXPECT_EQ(first.randrange(97), second.randrange(97));
        other.randrange(97);
    }
    EXPECT_GT(differences, 990);
}

// Values worked out once from this implementation for seed 53, and pinned
// so that a change to how reals and ranges are drawn shows up.
TEST(Random, KnownFirstValuesForASeed) {
    Random random(SEED);
    EXPECT_DOUBLE_EQ(random.random(), 0.84666240721013386);
    EXPECT_DOUBLE_EQ(random.random(), 0.56116554026503418);
    EXPECT_DOUBLE_EQ(random.random(), 0.45487540240575286);
    const std::array<std::int64_t, 6> ranges{5, 9, 8, 7, 7, 4};
    for (std::int64_t expected : ranges) EXPECT_EQ(random.randrange(10), expected);
    const std::array<std::int64_t, 6> dice{3, 0, 2, -1, 1, -2};
    for (std::int64_t expected : dice) EXPECT_EQ(random.randint(-3, 3), expected);
    EXPECT_EQ(random.randrange(1000000000000), 287271302100);
}

// Every draw follows from std::mt19937's raw output, which the standard fixes,
// and from nothing that differs between libraries: a real from the 27 high
// bits of one word and 26 of the next; a range from the top bits of as many
// words as bit_width(n) needs, the first word giving the low bits, redrawn
// while >= n. A reference on an engine of the same seed agrees with every draw.
TEST(Random, DrawsFollowTheRawEngineOutput) {
    struct Reference {
        std::mt19937 engine;
        std::uint64_t raw() { return static_cast<std::uint32_t>(engine()); }
        double real() {
            const double high = static_cast<double>(raw() >> 5);
            const double low = static_cast<double>(raw() >> 6);
            return (high * 67108864.0 + low) / 9007199254740992.0;
        }
        std::int64_t range(std::uint64_t n) {
            const auto width = static_cast<int>(std::bit_width(n));
            std::uint64_t value = 0;
            do {
                value = 0;
                for (int have = 0; have < width; have += 32) {
                    const int take = std::min(32, width - have);
                    value |= (raw() >> (32 - take)) << have;
                }
            } while (value >= n);
            return static_cast<std::int64_t>(value);
        }
    };
    // Ranges of one bit, of a few, of a whole word and either side of it, and of two words.
    constexpr std::int64_t WORD = std::int64_t{1} << 32;
    const std::int64_t ranges[] = {1,        2,    7,        10,          1000,
                                   WORD - 1, WORD, WORD + 1, WORD * 1000, WORD << 30};
    for (const std::uint32_t seed : {SEED, 0u, 4294967295u}) {
        SCOPED_TRACE(seed);
        Random random(seed);
        Reference reference{std::mt19937(seed)};
        for (int i = 0; i < 200; ++i) {
            ASSERT_EQ(random.random(), reference.real()) << "draw " << i;
            for (const std::int64_t n : ranges) {
                ASSERT_EQ(random.randrange(n), reference.range(static_cast<std::uint64_t>(n)))
                    << "draw " << i << " of randrange(" << n << ")";
            }
            ASSERT_EQ(random.randint(-3, 3), -3 + reference.range(7)) << "draw " << i;
        }
    }
}

TEST(Random, RangesStayInBoundsAndCoverThemEvenly) {
    Random random(7);
    constexpr int DRAWS = 70000;
    std::array<int, 7> counts{};
    for (int i = 0; i < DRAWS; ++i) {
        const std::int64_t value = random.randrange(7);
        ASSERT_GE(value, 0);
        ASSERT_LT(value, 7);
        ++counts[static_cast<std::size_t>(value)];
    }
    // 10000 expected each; 5 standard deviations is about 460.
    for (int count : counts) EXPECT_NEAR(count, DRAWS / 7, 500);

    std::set<std::int64_t> seen;
    for (int i = 0; i < 2000; ++i) {
        const std::int64_t value = random.randint(-2, 2);
        ASSERT_GE(value, -2);
        ASSERT_LE(value, 2);
        seen.insert(value);
    }
    EXPECT_EQ(seen, (std::set<std::int64_t>{-2, -1, 0, 1, 2}));
    EXPECT_EQ(random.randint(4, 4), 4);
    EXPECT_EQ(random.randrange(1), 0);
}

TEST(Random, RealsStayInTheirInterval) {
    Random random(11);
    double total = 0;
    for (int i = 0; i < 20000; ++i) {
        const double unit = random.random();
        ASSERT_GE(unit, 0.0);
        ASSERT_LT(unit, 1.0);
        total += unit;
        const double between = random.uniform(10, 22);
        ASSERT_GE(between, 10.0);
        ASSERT_LE(between, 22.0);
        const double reversed = random.uniform(5, -5);
        ASSERT_GE(reversed, -5.0);
        ASSERT_LE(reversed, 5.0);
    }
    EXPECT_NEAR(total / 20000, 0.5, 0.01);
}

TEST(Random, ChoicePicksEveryEntryOfTheTable) {
    const std::vector<int> table{3, 1, 4, 1, 5};
    Random random(2);
    std::set<int> seen;
    for (int i = 0; i < 500; ++i) {
        const int& picked = random.choice(std::span<const int>(table));
        // A reference into the table itself, not a copy.
        ASSERT_GE(&picked, table.data());
        ASSERT_LT(&picked, table.data() + table.size());
        seen.insert(picked);
    }
    EXPECT_EQ(seen, (std::set<int>{1, 3, 4, 5}));
}

}  // namespace
}  // namespace gfx
