/*
 * Checks how database values decode into C++ types and how a Row looks up its columns by name.
 * `shown` turns a decode result, value or error, into one string, so a single table can hold
 * successes and failures side by side. The Row is built by hand from column names and values, with
 * no database behind it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "xdb/row.h"

namespace xdb::tests {
namespace {

// The outcome of a decode as text: the value, "none", or the error.
template <typename T>
std::string shown(const xstd::Result<T>& decoded) {
  if (!decoded) return "error: " + decoded.error().message();
  // Optionals are recognised by their has_value() member. An empty one becomes "none"; a filled
  // one is unwrapped and its value wrapped in a new Result, so the same function formats it.
  if constexpr (requires { decoded->has_value(); }) {
    if (!decoded->has_value()) return "none";
    return shown(xstd::Result<typename T::value_type>(**decoded));
  } else if constexpr (std::is_same_v<T, std::string>) {
    // The quotes keep empty text visible: NULL read as text shows as two quote marks.
    return "\"" + *decoded + "\"";
  } else if constexpr (std::is_same_v<T, Blob>) {
    return std::to_string(decoded->size()) + " bytes";
  } else {
    // A bool is promoted to int here, so true shows as "1" and false as "0".
    return std::to_string(*decoded);
  }
}

// NULL gives a plain type its zero or empty value and gives an optional nothing, while a stored
// zero read as an optional bool is a value, "0". Storage classes are not converted: the text "7"
// is an error as an integer. In "a\xff" the byte 0xff can't occur in UTF-8, hence index 1.
TEST(Decode, ChecksTheStorageClassAndGivesNullItsFixedValue) {
  struct Case {
    const char* label;
    // Deferred, so the decode runs inside the loop below.
    std::function<std::string()> decoded;
    const char* expected;
  };
  const Value null;
  const Value integer(std::int64_t{7});
  const Case cases[] = {
      {"NULL as integer", [&] { return shown(decode<std::int64_t>(null)); }, "0"},
      {"NULL as text", [&] { return shown(decode<std::string>(null)); }, "\"\""},
      {"NULL as bool", [&] { return shown(decode<bool>(null)); }, "0"},
      {"NULL as optional real", [&] { return shown(decode<std::optional<double>>(null)); }, "none"},
      {"NULL as optional text", [&] { return shown(decode<std::optional<std::string>>(null)); }, "none"},
      {"INTEGER as bool", [&] { return shown(decode<bool>(integer)); }, "1"},
      {"zero as optional bool", [&] { return shown(decode<std::optional<bool>>(Value(0))); }, "0"},
      {"INTEGER as text", [&] { return shown(decode<std::string>(integer)); }, "error: INTEGER where TEXT is expected"},
      {"INTEGER as optional real", [&] { return shown(decode<std::optional<double>>(integer)); },
       "error: INTEGER where REAL is expected"},
      {"REAL as integer", [&] { return shown(decode<std::int64_t>(Value(1.5))); }, "error: REAL where INTEGER is expected"},
      {"TEXT as optional integer", [&] { return shown(decode<std::optional<std::int64_t>>(Value("7"))); },
       "error: TEXT where INTEGER is expected"},
      {"BLOB as text", [&] { return shown(decode<std::string>(Value(Blob{65}))); }, "error: BLOB where TEXT is expected"},
      {"TEXT as blob", [&] { return shown(decode<Blob>(Value("A"))); }, "error: TEXT where BLOB is expected"},
      {"invalid UTF-8", [&] { return shown(decode<std::string>(Value("a\xff"))); },
       "error: invalid utf-8 sequence of 1 bytes from index 1"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.decoded(), c.expected) << c.label;
}

TEST(Row, FindsColumnsByNameAndSaysWhichOneFailed) {
  // Both values are INTEGER, so "name" is found but can't be read as text.
  const Row row(std::make_shared<const std::vector<std::string>>(std::vector<std::string>{"id", "name"}),
                {Value(std::int64_t{3}), Value(std::int64_t{4})});
  EXPECT_EQ(row.get<std::int64_t>("id"), 3);
  EXPECT_EQ(row.find("missing"), std::nullopt);
  EXPECT_EQ(row.get<std::int64_t>("missing").error().message(), "no column \"missing\" in the row");
  const auto wrong = row.get<std::string>("name");
  ASSERT_FALSE(wrong.has_value());
  // The outer message names the column; the decode's own error stays below it as the root cause.
  EXPECT_EQ(wrong.error().message(), "reading column \"name\"");
  EXPECT_EQ(wrong.error().root_cause(), "INTEGER where TEXT is expected");
}

}  // namespace
}  // namespace xdb::tests
