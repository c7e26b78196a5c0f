#include <gtest/gtest.h>

#include <cstdlib>

#include "xlog/testing/fresh_process.h"
#include "xstd/time.h"

namespace xstd::time {
namespace {

using namespace std::chrono_literals;

TEST(FormatDuration, LargestUnitWithTrimmedFraction) {
  EXPECT_EQ(format_duration(1500us), "1.5ms");
  EXPECT_EQ(format_duration(2s), "2s");
  EXPECT_EQ(format_duration(250us), "250µs");
  EXPECT_EQ(format_duration(12ns), "12ns");
  EXPECT_EQ(format_duration(0ns), "0ns");
  EXPECT_EQ(format_duration(1s + 1ns), "1.000000001s");
}

// The switch is read once per process, by its first use: each case runs in a
// process of its own.
TEST(Profile, OnlyTheExactValueOneSwitchesItOn) {
  EXPECT_IN_FRESH_PROCESS({
    ::setenv("LOMIRA_PROFILE", "true", 1);
    EXPECT_FALSE(profiling_enabled());
    ::setenv("LOMIRA_PROFILE", "1", 1);
    EXPECT_FALSE(profiling_enabled()) << "read once per process";
  });
}

TEST(Profile, OnPrintsTheLabelAndReturnsTheResult) {
  EXPECT_IN_FRESH_PROCESS({
    ::setenv("LOMIRA_PROFILE", "1", 1);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(profile("frame duration", [] { return 7; }), 7);
    const auto printed = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(printed.starts_with("frame duration: ")) << printed;
    EXPECT_TRUE(printed.ends_with("\n"));
  });
}

TEST(Profile, ZeroOneIsNotOne) {
  EXPECT_IN_FRESH_PROCESS({
    ::setenv("LOMIRA_PROFILE", "01", 1);
    EXPECT_FALSE(profiling_enabled());
  });
}

}  // namespace
}  // namespace xstd::time
