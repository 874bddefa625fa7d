#include "app/saver.h"

#include <gtest/gtest.h>

namespace ravelmoor {
namespace {

TEST(SaverDtTest, IsTheMeasuredIntervalCappedAtFiftyMilliseconds) {
    struct Case {
        int elapsed_ms;
        double dt;
    };
    const Case cases[] = {{0, 0.0},   {33, 0.033}, {34, 0.034}, {49, 0.049},
                          {50, 0.05}, {51, 0.05},  {200, 0.05}, {5000, 0.05}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(saver_dt(c.elapsed_ms), c.dt) << c.elapsed_ms;
}

}  // namespace
}  // namespace ravelmoor
