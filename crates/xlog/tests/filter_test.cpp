/*
 * Checks how specs are parsed and how the resulting filter judges levels, targets and messages.
 * Most cases sit in one table, where each row parses its spec afresh.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "xlog/filter.h"

namespace xlog {
namespace {

// `enabled` is the expected answer for one record of `level` and `target` under `spec`.
struct FilterCase {
  const char* spec;
  Level level;
  const char* target;
  bool enabled;
};

TEST(Filter, DirectiveTable) {
  // The rows with two zuda targets show the longest prefix winning: "zuda::window" (12 characters)
  // beats "zuda" (4) for its own records, while "zuda::app" falls back to "zuda".
  const FilterCase cases[] = {
      {"", Level::Error, "zuda", true},
      {"", Level::Warn, "zuda", false},
      {"warn", Level::Warn, "anything", true},
      {"warn", Level::Info, "anything", false},
      {"zuda=debug", Level::Debug, "zuda::app", true},
      {"zuda=debug", Level::Trace, "zuda::app", false},
      {"zuda=debug", Level::Error, "xstd", false},  // no directive covers xstd
      {"info,zuda=off", Level::Error, "zuda", false},
      {"info,zuda=off", Level::Info, "xstd", true},
      {"zuda=info,zuda::window=trace", Level::Trace, "zuda::window", true},
      {"zuda=info,zuda::window=trace", Level::Trace, "zuda::app", false},
      {"zuda", Level::Trace, "zuda", true},  // a bare target allows every level
      {"ZUDA=DEBUG", Level::Debug, "ZUDA", true},
      {"zuda=loud", Level::Error, "zuda", true},  // invalid directive skipped: errors only
      {"zuda=loud", Level::Warn, "zuda", false},
      {" warn , zuda = trace ", Level::Trace, "zuda", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Filter::parse(c.spec).enabled(c.level, c.target), c.enabled)
        << "spec '" << c.spec << "' target " << c.target << " level " << level_name(c.level);
  }
}

TEST(Filter, MaxLevelIsTheMostVerboseDirective) {
  EXPECT_EQ(Filter::parse("").max_level(), LevelFilter::Error);
  EXPECT_EQ(Filter::parse("warn,zuda=trace").max_level(), LevelFilter::Trace);
  // "off" is itself a valid directive, so the errors-only default is not added.
  EXPECT_EQ(Filter::parse("off").max_level(), LevelFilter::Off);
}

TEST(Filter, MessageFilterAfterSlash) {
  // Both records pass the level, so the text after the slash alone decides.
  const auto filter = Filter::parse("info/frame");
  EXPECT_TRUE(filter.matches(Level::Info, "zuda", "frame duration"));
  EXPECT_FALSE(filter.matches(Level::Info, "zuda", "open window"));
}

TEST(Filter, FromUnsetEnvironmentIsErrorsOnly) {
  ::unsetenv("LOMIRA_TEST_FILTER");
  // Unset just before, so a value inherited from the shell cannot change the result.
  const auto filter = Filter::from_env("LOMIRA_TEST_FILTER");
  EXPECT_TRUE(filter.enabled(Level::Error, "zuda"));
  EXPECT_FALSE(filter.enabled(Level::Warn, "zuda"));
}

}  // namespace
}  // namespace xlog
