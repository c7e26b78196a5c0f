/*
 * Checks a linear mapping from an input interval to an output interval, with results held within
 * the output ends. A NaN x passes through as NaN, while reversed or NaN input bounds stop the
 * process with a message giving both.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "xstd/scale.h"

namespace xstd {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(Scale, MapsAndClampsIntoTheOutputInterval) {
  struct Case {
    double x, in_min, in_max, out_min, out_max, expected;
  };
  // In the reversed row, 0.25 of the way from 10 to 0 is 10 - 0.25 * 10 = 7.5.
  const Case cases[] = {
      {0.5, 0, 1, 0, 2, 1.0},   {5, 0, 1, 0, 2, 2.0},    {-3, 0, 1, 0, 2, 0.0},
      {0, -1, 1, -2, 2, 0.0},   {1, -1, 1, -2, 2, 2.0},  {-0.5, -1, 1, -2, 2, -1.0},
      {0.25, 0, 1, 10, 0, 7.5},  // a reversed output interval is fine
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(scale(c.x, c.in_min, c.in_max, c.out_min, c.out_max), c.expected) << c.x;
  }
}

TEST(Scale, PassesNaNAndEmptyIntervalsOn) {
  EXPECT_TRUE(std::isnan(scale(kNaN, 0, 1, 0, 2)));
  // Equal input bounds are accepted, unlike reversed ones, but the result is not finite.
  EXPECT_FALSE(std::isfinite(scale(0.5, 1, 1, 0, 2)));
}

TEST(ScaleDeathTest, StopsOnAReversedOrNaNInputInterval) {
  EXPECT_DEATH(scale(0.5, 1, 0, 0, 2), R"(min > max, or either was NaN\. min = 1\.0, max = 0\.0)");
  EXPECT_DEATH(scale(0.5, kNaN, 1, 0, 2), R"(min > max, or either was NaN\. min = NaN, max = 1\.0)");
  EXPECT_DEATH(scale(0.5, 0, kNaN, 0, 2), R"(min = 0\.0, max = NaN)");
}

}  // namespace
}  // namespace xstd
