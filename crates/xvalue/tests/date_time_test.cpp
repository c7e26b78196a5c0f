/*
 * Pins the text of moments, the limits of what counts as a moment, and the names of the value
 * kinds. Moments for the text table are built through a helper that throws on an invalid one, so a
 * bad row fails the test. The refusal cases call the factory directly to see its empty result.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "xvalue/date_time.h"
#include "xvalue/value_type.h"
#include "date_times.h"

namespace xvalue {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// The rows cover each fraction length, including 120 us, which keeps its trailing zero because six
// digits are the fewest that hold it.
TEST(DateTime, Text) {
  struct Case {
    year_month_day date;
    nanoseconds time;
    const char* text;
  };
  const Case cases[] = {
      {2024y / January / 2, 3h + 4min + 5s + 250ms, "2024-01-02 03:04:05.250"},
      {2024y / January / 2, 3h + 4min + 5s, "2024-01-02 03:04:05"},
      {2024y / January / 2, 5s + 1us, "2024-01-02 00:00:05.000001"},
      {2024y / January / 2, 5s + 1ns, "2024-01-02 00:00:05.000000001"},
      {2024y / January / 2, 5s + 120us, "2024-01-02 00:00:05.000120"},
      {2024y / January / 2, 999'999'999ns, "2024-01-02 00:00:00.999999999"},
      {2024y / February / 29, 23h + 59min + 59s, "2024-02-29 23:59:59"},
      // The leap second.
      {2016y / December / 31, 24h, "2016-12-31 23:59:60"},
      {2016y / December / 31, 24h + 500ms, "2016-12-31 23:59:60.500"},
      // Four-digit years keep their leading zeros; others carry a sign.
      {year(0) / March / 4, 0ns, "0000-03-04 00:00:00"},
      {year(33) / March / 4, 0ns, "0033-03-04 00:00:00"},
      {year(9999) / December / 31, 0ns, "9999-12-31 00:00:00"},
      {year(10000) / January / 1, 0ns, "+10000-01-01 00:00:00"},
      {year(-1) / January / 1, 0ns, "-0001-01-01 00:00:00"},
      {year(-12345) / January / 1, 0ns, "-12345-01-01 00:00:00"},
  };
  // The expected text is streamed so that a failure names its row.
  for (const auto& c : cases) EXPECT_EQ(at(c.date, c.time).to_string(), c.text) << c.text;
}

// Month 13 can be written as a year_month_day and is refused only by the validity check. The time
// cases sit on both edges: one nanosecond below zero, exactly 24 h 1 s, and the last nanosecond
// accepted before it.
TEST(DateTime, RefusesMomentsThatDoNotExist) {
  EXPECT_FALSE(DateTime::from(2023y / February / 29, 0ns));
  EXPECT_FALSE(DateTime::from(2024y / April / 31, 0ns));
  EXPECT_FALSE(DateTime::from(2024y / 13 / 1, 0ns));
  EXPECT_FALSE(DateTime::from(2024y / January / 1, -1ns));
  EXPECT_FALSE(DateTime::from(2024y / January / 1, 24h + 1s));
  EXPECT_TRUE(DateTime::from(2024y / January / 1, 24h + 1s - 1ns));
}

TEST(ValueType, NamesInDeclaredOrder) {
  const char* names[] = {"I16",  "I32",  "I64",    "F32",       "F64",
                         "Uuid", "Date", "Time",   "Timetz",    "Timestamp",
                         "Timestamptz", "Varchar", "Text", "Boolean", "Unknown"};
  // Casting 0 to 14 visits the enumerators in order, so a name out of step with the enum fails
  // here.
  for (int i = 0; i < 15; ++i) EXPECT_EQ(value_type_name(static_cast<ValueType>(i)), names[i]);
}

}  // namespace
}  // namespace xvalue
