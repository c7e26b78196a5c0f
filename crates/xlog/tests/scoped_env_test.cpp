/*
 * Checks that ScopedEnv restores both a variable that had a value and one that had none.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "xlog/testing/scoped_env.h"

namespace xlog {
namespace {

std::optional<std::string> env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

TEST(ScopedEnv, PutsBackWhatWasThereSetOrUnset) {
  ::setenv("XLOG_SCOPED_ENV_SET", "before", 1);
  ::unsetenv("XLOG_SCOPED_ENV_UNSET");
  {
    // Each object does the opposite of its variable's starting state: one unsets, the other sets.
    const testing::ScopedEnv set("XLOG_SCOPED_ENV_SET", std::nullopt);
    const testing::ScopedEnv unset("XLOG_SCOPED_ENV_UNSET", "during");
    EXPECT_EQ(env("XLOG_SCOPED_ENV_SET"), std::nullopt);
    EXPECT_EQ(env("XLOG_SCOPED_ENV_UNSET"), "during");
    // A second change must not replace the remembered state, so the variable still ends up unset
    // below.
    unset.set("again");
    EXPECT_EQ(env("XLOG_SCOPED_ENV_UNSET"), "again");
  }
  EXPECT_EQ(env("XLOG_SCOPED_ENV_SET"), "before");
  EXPECT_EQ(env("XLOG_SCOPED_ENV_UNSET"), std::nullopt);
  ::unsetenv("XLOG_SCOPED_ENV_SET");
}

}  // namespace
}  // namespace xlog
