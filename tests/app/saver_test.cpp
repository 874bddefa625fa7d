#include "app/saver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

namespace ravelmoor {
namespace {

TEST(SaverDtTest, IsTheMeasuredIntervalCappedAtFiftyMilliseconds) {
    struct Case {
        std::int64_t elapsed_ms;
        double dt;
    };
    // Beyond an int's range both ways: a process stopped for weeks, a clock
    // that went back.
    const Case cases[] = {
        {0, 0.0},           {33, 0.033},        {34, 0.034},       {49, 0.049},     {50, 0.05},
        {51, 0.05},         {200, 0.05},        {5000, 0.05},      {-1, 0.0},       {-33, 0.0},
        {2147483648, 0.05}, {-2147483649, 0.0}, {INT64_MAX, 0.05}, {INT64_MIN, 0.0}};
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(saver_dt(std::chrono::milliseconds(c.elapsed_ms)), c.dt) << c.elapsed_ms;
    }
}

}  // namespace
}  // namespace ravelmoor
