/*
 * Pins the text that format_float gives for doubles and floats in three styles. For the finite
 * values here Display writes every digit out without an exponent, while Debug and Json show either
 * a decimal point or an exponent. Json departs from Debug for non-finite values, which become
 * null, and for 1e-5.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "xstd/number_text.h"

namespace xstd {
namespace {

struct DoubleCase {
  double value;
  const char* display;
  const char* debug;
  const char* json;
};

TEST(NumberText, DoubleTable) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Neighbouring rows bracket the switch to exponents: 1e15 is written out and 1e16 is not, while
  // on the small side Debug switches at 1e-5 and Json at 1e-6.
  const DoubleCase cases[] = {
      {0.0, "0", "0.0", "0.0"},
      {-0.0, "-0", "-0.0", "-0.0"},
      {1.0, "1", "1.0", "1.0"},
      {10.0, "10", "10.0", "10.0"},
      {0.5, "0.5", "0.5", "0.5"},
      {-12.25, "-12.25", "-12.25", "-12.25"},
      {0.1 + 0.2, "0.30000000000000004", "0.30000000000000004", "0.30000000000000004"},
      {1e21, "1000000000000000000000", "1e21", "1e21"},
      {1e16, "10000000000000000", "1e16", "1e16"},
      {1e15, "1000000000000000", "1000000000000000.0", "1000000000000000.0"},
      {1.5e-7, "0.00000015", "1.5e-7", "1.5e-7"},
      {1e-4, "0.0001", "0.0001", "0.0001"},
      {1e-5, "0.00001", "1e-5", "0.00001"},
      {1e-6, "0.000001", "1e-6", "1e-6"},
      {nan, "NaN", "NaN", "null"},
      {inf, "inf", "inf", "null"},
      {-inf, "-inf", "-inf", "null"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_float(c.value, FloatStyle::Display), c.display) << c.display;
    EXPECT_EQ(format_float(c.value, FloatStyle::Debug), c.debug) << c.display;
    EXPECT_EQ(format_float(c.value, FloatStyle::Json), c.json) << c.display;
  }
}

TEST(NumberText, FloatsUseTheirOwnShortestDigits) {
  EXPECT_EQ(format_float(0.7f, FloatStyle::Json), "0.7");
  EXPECT_EQ(format_float(0.825f, FloatStyle::Display), "0.825");
  EXPECT_EQ(format_float(1e13f, FloatStyle::Json), "1e13");
  EXPECT_EQ(format_float(1e12f, FloatStyle::Json), "1000000000000.0");
  // Widening keeps the exact binary value of 0.7f, which as a double needs these longer digits.
  // Formatting a float by way of double would therefore lose the short "0.7".
  EXPECT_EQ(format_float(static_cast<double>(0.7f), FloatStyle::Json), "0.699999988079071");
}

}  // namespace
}  // namespace xstd
