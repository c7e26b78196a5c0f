/*
 * Exercises values through their public conversions: text for the different kinds, flags, equality
 * and row indexes. Most text cases are rows of one table that pairs a value with its expected
 * text, or with none. Separate tests cover what text alone can't show, such as whether a string's
 * storage is shared.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "xvalue/value.h"
#include "date_times.h"

namespace xvalue {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// One moment is reused under five kinds, so their rows differ only in the " UTC" suffix. The NaN
// rows work because texts are compared, while NaN itself never equals NaN.
TEST(Value, AsTextTable) {
  const auto nan = std::numeric_limits<double>::quiet_NaN();
  const auto inf = std::numeric_limits<double>::infinity();
  const auto moment = at(2024y / January / 2, 3h + 4min + 5s + 250ms);
  const auto micro = at(2024y / January / 2, 3h + 4min + 5s + 1us);
  const auto nano = at(2024y / January / 2, 3h + 4min + 5s + 7ns);
  struct Case {
    Value value;
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {Value(xstd::SharedString("label")), "label"},
      {Value(std::int16_t{-32768}), "-32768"},
      {Value(std::int16_t{0}), "0"},
      {Value(std::int32_t{2147483647}), "2147483647"},
      {Value(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
      {Value(0.1), "0.1"},
      {Value(1.0f), "1"},
      {Value(0.1f), "0.1"},
      {Value(-0.0), "-0"},
      {Value(1e21), "1000000000000000000000"},
      {Value(1.5e-7), "0.00000015"},
      {Value(3.4e38f), "340000000000000000000000000000000000000"},
      {Value(nan), "NaN"},
      {Value(static_cast<float>(nan)), "NaN"},
      {Value(inf), "inf"},
      {Value(-inf), "-inf"},
      {Value(Timestamp{moment}), "2024-01-02 03:04:05.250"},
      {Value(Timestamptz{moment}), "2024-01-02 03:04:05.250 UTC"},
      {Value(Date{moment}), "2024-01-02 03:04:05.250"},
      {Value(Time{moment}), "2024-01-02 03:04:05.250"},
      {Value(Timetz{moment}), "2024-01-02 03:04:05.250 UTC"},
      {Value(Timestamp{micro}), "2024-01-02 03:04:05.000001"},
      {Value(Timestamptz{nano}), "2024-01-02 03:04:05.000000007 UTC"},
      {Value(Timestamp{at(2024y / January / 2, 0ns)}), "2024-01-02 00:00:00"},
      {Value(true), std::nullopt},
      {Value(Uuid{{0x12, 0x34}}), std::nullopt},
  };
  for (const auto& c : cases) {
    const auto text = c.value.as_text();
    // Must be an ASSERT: it leaves the test before a missing expected text could be dereferenced
    // below. It also ends the loop, so later rows are not checked.
    ASSERT_EQ(text.has_value(), c.text.has_value()) << c.text.value_or("(none)");
    if (text) {
      EXPECT_EQ(text->view(), *c.text);
    }
  }
}

// Equal data addresses show that the returned text uses the value's own characters instead of a
// copy.
TEST(Value, TextKeepsItsFormAndSharesItsBlock) {
  const Value shared(xstd::SharedString(std::string("a shared label")));
  const auto text = shared.as_text();
  // Refers into the value's payload, so the value must stay alive while this is used.
  const auto& held = std::get<xstd::SharedString>(shared.payload());
  ASSERT_TRUE(text);
  EXPECT_TRUE(text->is_shared());
  EXPECT_EQ(text->data(), held.data());

  const Value literal(xstd::SharedString("static"));
  // Text made from a literal still reports itself as not shared after passing through as_text.
  EXPECT_FALSE(literal.as_text()->is_shared());
}

TEST(Value, AsBooleanOnlyForBooleans) {
  EXPECT_EQ(Value(true).as_boolean(), true);
  // An empty optional is not equal to false, so this also proves the flag is present.
  EXPECT_EQ(Value(false).as_boolean(), false);
  // Neither the number 1 nor the text "true" is converted to a flag.
  EXPECT_EQ(Value(std::int32_t{1}).as_boolean(), std::nullopt);
  EXPECT_EQ(Value(xstd::SharedString("true")).as_boolean(), std::nullopt);
}

TEST(Value, KindsWithTheSamePayloadDiffer) {
  const auto moment = at(2024y / January / 2, 0ns);
  // Variants holding different alternatives are unequal whatever they contain, so the same moment
  // with and without a zone differs.
  EXPECT_NE(Value(Timestamp{moment}), Value(Timestamptz{moment}));
  EXPECT_NE(Value(std::int16_t{1}), Value(std::int32_t{1}));
  EXPECT_EQ(Value(Date{moment}), Value(Date{moment}));
}

TEST(Value, RowIndex) {
  EXPECT_EQ(value_ix(7), Value(std::int32_t{7}));
  EXPECT_EQ(value_ix(2147483647).as_text()->view(), "2147483647");
  // The index is one past the I32 maximum. The death test runs the call in a child process and
  // matches the message on its standard error.
  EXPECT_DEATH(value_ix(std::size_t{2147483648}), "row index out of the I32 range, index=2147483648");
}

}  // namespace
}  // namespace xvalue
