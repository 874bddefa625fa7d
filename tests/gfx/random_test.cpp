#include "gfx/random.h"

#include <gtest/gtest.h>

#include <array>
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
// so that a change to how reals and ranges are drawn shows up; each is also
// rebuilt below from std::mt19937's raw output, which the standard fixes.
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

TEST(Random, KnownValuesFollowFromTheRawEngineOutput) {
    std::mt19937 engine(SEED);
    auto raw = [&] { return static_cast<std::uint32_t>(engine()); };
    // random(): 27 high bits then 26, over 2^53.
    for (double expected : {0.84666240721013386, 0.56116554026503418, 0.45487540240575286}) {
        const double high = raw() >> 5;
        const double low = raw() >> 6;
        EXPECT_EQ((high * 67108864.0 + low) / 9007199254740992.0, expected);
    }
    // randrange(n): the top bit_width(n) bits of one draw, redrawn while >= n.
    auto drawn = [&](std::uint32_t n, int bits) {
        std::uint32_t value = raw() >> (32 - bits);
        while (value >= n) value = raw() >> (32 - bits);
        return static_cast<std::int64_t>(value);
    };
    for (std::int64_t expected : {5, 9, 8, 7, 7, 4}) EXPECT_EQ(drawn(10, 4), expected);
    for (std::int64_t expected : {3, 0, 2, -1, 1, -2}) EXPECT_EQ(-3 + drawn(7, 3), expected);
    // 10^12 needs 40 bits: 32 from one draw, then 8 from the top of the next.
    std::uint64_t value = 0;
    do {
        const std::uint64_t low = raw();
        const std::uint64_t high = raw() >> 24;
        value = low | (high << 32);
    } while (value >= 1000000000000u);
    EXPECT_EQ(value, 287271302100u);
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
