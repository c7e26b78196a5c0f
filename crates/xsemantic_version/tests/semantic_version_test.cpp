/*
 * Exercises SemanticVersion through its public surface: formatting, parsing, ordering and the JSON
 * form. Most tests run a table of texts through one loop and stream the text into the expectation,
 * so a failure shows which entry broke. Valid versions are mostly built from text with a shared
 * helper, which makes the ordering and JSON tests depend on parsing as well.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "xsemantic_version/semantic_version.h"
#include "xsemantic_version/semantic_version_json.h"

namespace xsemantic_version {
namespace {

// Parses text that the test expects to be valid. On failure it records the message and goes on
// with 0.0.0, so the calling test continues instead of stopping. The streamed error() is evaluated
// only when the expectation fails, as a result that holds a value has no error to read.
SemanticVersion parsed(std::string_view text) {
  auto version = SemanticVersion::parse(text);
  EXPECT_TRUE(version) << text << ": " << version.error().message();
  return version.value_or(SemanticVersion());
}

TEST(SemanticVersion, DisplaysDecimalNumbersWithoutPadding) {
  EXPECT_EQ(SemanticVersion(10, 0, 0).to_string(), "10.0.0");
  EXPECT_EQ(SemanticVersion(15, 6, 1).to_string(), "15.6.1");
  EXPECT_EQ(fmt::format("v{}", SemanticVersion(0, 7, 12)), "v0.7.12");
  // The largest u64 has twenty digits, so this shows that the numbers are written unsigned and in
  // full.
  const auto max = std::numeric_limits<std::uint64_t>::max();
  EXPECT_EQ(SemanticVersion(max, 0, max).to_string(),
            "18446744073709551615.0.18446744073709551615");
}

TEST(SemanticVersion, ParsesTheWholeVersionText) {
  // Each text must come back unchanged, including hyphens inside identifiers and the leading zeros
  // of "1.0.0+001", which would be lost if build metadata were kept as a number.
  for (const std::string_view text : {"0.10.3", "1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-0.3.7", "1.0.0-x.7.z.92",
                                      "1.0.0-x-y-z.--", "1.0.0+20130313144700", "1.0.0-beta+exp.sha.5114f85",
                                      "1.0.0+21AF26D3----117B344092BD", "1.0.0+001", "18446744073709551615.0.0"}) {
    EXPECT_EQ(parsed(text).to_string(), text);
  }
  // The round trip alone would not show a wrong split between the fields, so each one is checked
  // here, without its "-" or "+".
  const SemanticVersion version = parsed("1.2.3-rc.1+build.7");
  EXPECT_EQ(version.major, 1u);
  EXPECT_EQ(version.minor, 2u);
  EXPECT_EQ(version.patch, 3u);
  EXPECT_EQ(version.pre, "rc.1");
  EXPECT_EQ(version.build, "build.7");
}

TEST(SemanticVersion, RefusesTextThatIsNotAVersion) {
  struct Case {
    std::string_view text;
    std::string_view message;
  };
  // The message depends on which step meets the fault. "1" ends where a dot is due and names the
  // major number just read, while "1.2." ends where digits are due and names the patch number
  // still to come. 18446744073709551616 is one more than a u64 can hold.
  const Case cases[] = {
      {"", "empty string, expected a semver version"},
      {"v1.2.3", "unexpected character 'v' while parsing major version number"},
      {" 1.2.3", "unexpected character ' ' while parsing major version number"},
      {"1.2", "unexpected end of input while parsing minor version number"},
      {"1.2.", "unexpected end of input while parsing patch version number"},
      {"1", "unexpected end of input while parsing major version number"},
      {"1.2.3.4", "unexpected character '.' after patch version number"},
      {"1.2.3 ", "unexpected character ' ' after patch version number"},
      {"1.2-3", "unexpected character '-' after minor version number"},
      {"01.2.3", "invalid leading zero in major version number"},
      {"1.02.3", "invalid leading zero in minor version number"},
      {"18446744073709551616.0.0", "value of major version number exceeds u64::MAX"},
      {"1.2.3-", "empty identifier segment in pre-release identifier"},
      {"1.2.3-a..b", "empty identifier segment in pre-release identifier"},
      {"1.2.3-01", "invalid leading zero in pre-release identifier"},
      {"1.2.3-a_b", "unexpected character '_' after pre-release identifier"},
      {"1.2.3+", "empty identifier segment in build metadata"},
      {"1.2.3+a.", "empty identifier segment in build metadata"},
      {"1.2.3+a+b", "unexpected character '+' after build metadata"},
  };
  for (const auto& c : cases) {
    auto version = SemanticVersion::parse(c.text);
    // Asserts rather than expects, because error() may be called only on a result that holds an
    // error; the first text wrongly accepted ends the test.
    ASSERT_FALSE(version) << c.text;
    EXPECT_EQ(version.error().message(), c.message) << c.text;
  }
}

// Neighbours in the list differ by one rule at a time: "1.0.0-2" before "1.0.0-10" needs
// comparison by value, "1.0.0-10" before "1.0.0-alpha" puts numeric first, and "1.0.0+1",
// "1.0.0+01", "1.0.0+2" shows that extra zeros only break a tie. A new entry has to go at its
// exact place.
TEST(SemanticVersion, OrdersByPrecedenceThenBuildMetadata) {
  // Each before the next.
  const std::vector<std::string_view> ascending = {
      "0.9.9",         "1.0.0-0",      "1.0.0-2",      "1.0.0-10",     "1.0.0-alpha",
      "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta", "1.0.0-beta.2", "1.0.0-beta.11",
      "1.0.0-rc.1",    "1.0.0",        "1.0.0+1",      "1.0.0+01",     "1.0.0+2",
      "1.0.0+a",       "1.0.0+a.1",    "1.2.0",        "1.10.0",       "2.0.0",
  };
  for (std::size_t i = 0; i + 1 < ascending.size(); ++i) {
    const SemanticVersion lower = parsed(ascending[i]);
    const SemanticVersion higher = parsed(ascending[i + 1]);
    EXPECT_LT(lower, higher) << ascending[i] << " < " << ascending[i + 1];
    // The swapped operands check that the order is the same seen from the other side; EXPECT_NE
    // goes through operator==, which is defaulted separately from operator<=>.
    EXPECT_GT(higher, lower) << ascending[i + 1] << " > " << ascending[i];
    EXPECT_NE(lower, higher);
  }
  EXPECT_EQ(parsed("1.0.0-beta.2"), parsed("1.0.0-beta.2"));
  EXPECT_EQ(parsed("1.0.0-beta.2") <=> parsed("1.0.0-beta.2"), std::strong_ordering::equal);
  // Neither number fits in a u64, so this holds only while numeric identifiers are compared as
  // digit strings.
  EXPECT_LT(parsed("1.0.0-99999999999999999999"), parsed("1.0.0-100000000000000000000"));
}

TEST(SemanticVersion, JsonRoundTrip) {
  // A double holds whole numbers exactly only up to 2^53, so this value would come back changed if
  // the JSON code passed it through one.
  const auto max = std::numeric_limits<std::uint64_t>::max();
  for (const auto& version : {SemanticVersion(), SemanticVersion(1, 2, 3), SemanticVersion(max, 1, max),
                              parsed("1.0.0-beta.2+exp.5")}) {
    const auto text = xstd::json::to_string(version);
    // Compares the result itself with the version, so a failed read counts as unequal and fails
    // here without a separate check.
    EXPECT_EQ(xstd::json::from_str<SemanticVersion>(text), version) << text;
  }
  // The exact texts fix the member order and the absence of empty "pre" and "build", which the
  // round trip would not notice.
  EXPECT_EQ(xstd::json::to_string(SemanticVersion(1, 2, 3)), R"({"major":1,"minor":2,"patch":3})");
  EXPECT_EQ(xstd::json::to_string(parsed("1.0.0-beta.2")), R"({"major":1,"minor":0,"patch":0,"pre":"beta.2"})");
  EXPECT_EQ(xstd::json::to_string(parsed("1.0.0+7")), R"({"major":1,"minor":0,"patch":0,"build":"7"})");
}

TEST(SemanticVersion, JsonSkipsOtherMembers) {
  EXPECT_EQ(xstd::json::from_str<SemanticVersion>(R"({"major":4,"minor":0,"patch":9,"channel":"beta"})"),
            SemanticVersion(4, 0, 9));
}

TEST(SemanticVersion, RefusesMalformedJson) {
  // The faults are a wrong outer type, a missing, negative, fractional, quoted or null number, one
  // past the u64 range, a repeated member, bad or null identifiers, and text after the object.
  const char* cases[] = {
      R"("1.2.3")",
      R"([1, 2])",
      R"({"major": 1, "minor": 2})",
      R"({"major": 1, "minor": -2, "patch": 3})",
      R"({"major": 1.5, "minor": 2, "patch": 3})",
      R"({"major": "1", "minor": 2, "patch": 3})",
      R"({"major": 1, "minor": 2, "patch": null})",
      R"({"major": 18446744073709551616, "minor": 2, "patch": 3})",
      R"({"major": 1, "major": 1, "minor": 2, "patch": 3})",
      R"({"major": 1, "minor": 2, "patch": 3, "pre": "01"})",
      R"({"major": 1, "minor": 2, "patch": 3, "build": "a..b"})",
      R"({"major": 1, "minor": 2, "patch": 3, "pre": null})",
      R"({"major": 1, "minor": 2, "patch": 3} 4)",
  };
  for (const char* text : cases) {
    EXPECT_FALSE(xstd::json::from_str<SemanticVersion>(text)) << text;
  }
  // The part in parentheses is the parser's own message, carried into the JSON error. Only the
  // beginning is compared, so whatever the JSON layer adds after it is left open.
  EXPECT_THAT(xstd::json::from_str<SemanticVersion>(R"({"major": 1, "minor": 2, "patch": 3, "pre": "01"})")
                  .error()
                  .message(),
              ::testing::StartsWith("invalid value: map, expected a semantic version (invalid leading zero in "
                                    "pre-release identifier)"));
}

}  // namespace
}  // namespace xsemantic_version
