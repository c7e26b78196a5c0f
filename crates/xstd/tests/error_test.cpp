/*
 * Tests how errors gather context, how they print, and how XTRY passes them to the caller.
 */
#include <gtest/gtest.h>

#include "xstd/error.h"

namespace xstd {
namespace {

TEST(Error, ReportForms) {
  EXPECT_EQ(Error("alone").report(), "alone");
  EXPECT_EQ(Error("inner").context("outer").report(), "outer\n\nCaused by:\n    inner");
  // A single cause is printed bare, as in the check above; from two on they are numbered from 0,
  // outermost first.
  EXPECT_EQ(Error("c").context("b").context("a").report(), "a\n\nCaused by:\n    0: b\n    1: c");
}

TEST(Error, ChainIsOutermostFirst) {
  auto error = Error("root").context("middle").context("top");
  EXPECT_EQ(error.message(), "top");
  EXPECT_EQ(error.root_cause(), "root");
  ASSERT_EQ(error.chain().size(), 3u);
  EXPECT_EQ(error.chain()[1], "middle");
  EXPECT_EQ(fmt::format("{}", error), "top");
}

Result<int> parse_positive(int value) {
  if (value <= 0) return fail("not positive: {}", value);
  return value;
}

Result<int> doubled(int value) {
  // The context is added before XTRY looks at the result, so the error that leaves this function
  // already carries "doubling" above the original message.
  const int checked = XTRY(context(parse_positive(value), "doubling"));
  return checked * 2;
}

TEST(Error, TryPropagatesWithContext) {
  EXPECT_EQ(doubled(4), 8);
  const auto failed = doubled(-1);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().report(), "doubling\n\nCaused by:\n    not positive: -1");
}

}  // namespace
}  // namespace xstd
