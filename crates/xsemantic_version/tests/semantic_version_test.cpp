#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include <nlohmann/json.hpp>

#include "xsemantic_version/semantic_version.h"
#include "xsemantic_version/semantic_version_json.h"

namespace xsemantic_version {
namespace {

TEST(SemanticVersion, DisplaysDecimalNumbersWithoutPadding) {
  EXPECT_EQ(SemanticVersion(10, 0, 0).to_string(), "10.0.0");
  EXPECT_EQ(SemanticVersion(15, 6, 1).to_string(), "15.6.1");
  EXPECT_EQ(fmt::format("v{}", SemanticVersion(0, 7, 12)), "v0.7.12");
  const auto max = std::numeric_limits<std::uint64_t>::max();
  EXPECT_EQ(SemanticVersion(max, 0, max).to_string(),
            "18446744073709551615.0.18446744073709551615");
}

TEST(SemanticVersion, JsonRoundTrip) {
  const auto max = std::numeric_limits<std::uint64_t>::max();
  for (const auto version : {SemanticVersion(), SemanticVersion(1, 2, 3), SemanticVersion(max, 1, max)}) {
    const auto text = nlohmann::json(version).dump();
    EXPECT_EQ(nlohmann::json::parse(text).get<SemanticVersion>(), version) << text;
    EXPECT_EQ(nlohmann::ordered_json::parse(text).get<SemanticVersion>(), version) << text;
  }
  EXPECT_EQ(nlohmann::json(SemanticVersion(1, 2, 3)).dump(), R"({"major":1,"minor":2,"patch":3})");
  EXPECT_EQ(nlohmann::ordered_json(SemanticVersion(1, 2, 3)).dump(),
            R"({"major":1,"minor":2,"patch":3})");
}

TEST(SemanticVersion, ReadsIntegersBuiltInCodeAndIgnoresOtherMembers) {
  const nlohmann::json json = {{"major", 4}, {"minor", 0}, {"patch", 9}, {"pre", "beta"}};
  EXPECT_EQ(json.get<SemanticVersion>(), SemanticVersion(4, 0, 9));
}

TEST(SemanticVersion, RefusesMalformedJson) {
  const char* cases[] = {
      R"("1.2.3")",
      R"([1, 2, 3])",
      R"({"major": 1, "minor": 2})",
      R"({"major": 1, "minor": -2, "patch": 3})",
      R"({"major": 1.5, "minor": 2, "patch": 3})",
      R"({"major": "1", "minor": 2, "patch": 3})",
      R"({"major": 1, "minor": 2, "patch": null})",
      R"({"major": 18446744073709551616, "minor": 2, "patch": 3})",
  };
  for (const char* text : cases) {
    EXPECT_THROW((void)nlohmann::json::parse(text).get<SemanticVersion>(), nlohmann::json::exception)
        << text;
  }
}

}  // namespace
}  // namespace xsemantic_version
