#include "layers/emission.h"

#include <gtest/gtest.h>

#include <vector>

#include "gfx/random.h"

namespace ravelmoor {
namespace {

TEST(EmissionAccumulator, BirthsPerFrameFollowTheOwedCredit) {
    struct Case {
        double rate;              // particles per second
        double dt;                // seconds per frame
        std::vector<int> births;  // per frame, for the first frames
    };
    const std::vector<Case> cases{
        {55.66, 1.0 / 30, {1, 2, 2, 2}},  // 1.855 owed per frame
        {55.66, 1.0 / 60, {0, 1, 1, 1}},  // 0.928 owed per frame
        {26.0, 1.0 / 30, {0, 1, 1, 1}},   // 0.867 per frame: nothing shows until frame two
        {49.4, 1.0 / 30, {1, 2, 1, 2}},   // 1.647 per frame
        {26.0, 0.0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rate " << c.rate << " dt " << c.dt);
        EmissionAccumulator acc;
        std::vector<int> parts;
        for (const int expected : c.births) {
            const std::size_t before = parts.size();
            acc.emit(c.dt * c.rate, parts, 1000, [] { return 0; });
            EXPECT_EQ(static_cast<int>(parts.size() - before), expected);
            EXPECT_GE(acc.acc(), 0.0);
            EXPECT_LT(acc.acc(), 1.0);
        }
    }
}

TEST(EmissionAccumulator, FirstSparkFrameLeavesTheFraction) {
    EmissionAccumulator acc;
    std::vector<int> parts;
    acc.emit(1.0 / 30 * 46 * (0.65 + 0.7 * 0.8), parts, 130, [] { return 7; });
    EXPECT_EQ(parts, std::vector<int>{7});
    EXPECT_NEAR(acc.acc(), 0.855, 0.001);
}

TEST(EmissionAccumulator, AtTheCapCreditIsSpentWithoutDrawing) {
    gfx::Random rng(53);
    gfx::Random reference(53);
    int draws = 0;
    auto birth = [&] {
        ++draws;
        return rng.random();
    };
    EmissionAccumulator acc;
    std::vector<double> parts;
    acc.emit(3.0, parts, 3, birth);
    ASSERT_EQ(parts.size(), 3u);
    // Full: 2.5 credits are spent, 0.5 carried, nothing drawn.
    acc.emit(2.5, parts, 3, birth);
    EXPECT_EQ(parts.size(), 3u);
    EXPECT_EQ(draws, 3);
    EXPECT_DOUBLE_EQ(acc.acc(), 0.5);
    // Room again: the next birth continues the generator where the last real birth left it.
    parts.erase(parts.begin());
    acc.emit(0.5, parts, 3, birth);
    EXPECT_EQ(draws, 4);
    EXPECT_EQ(acc.acc(), 0.0);
    for (int i = 0; i < 3; ++i) reference.random();
    EXPECT_EQ(parts.back(), reference.random());
}

}  // namespace
}  // namespace ravelmoor
