#pragma once

// Some state lives once per process: the installed logger, a switch read from
// the environment on first use, a folder or a runtime made by the first call.
// A test of that first time runs its statements in a process of its own, so
// it meets the first time whatever other tests of its executable ran before:
//
//   TEST(Profile, OnlyTheExactValueOneSwitchesItOn) {
//     EXPECT_IN_FRESH_PROCESS({
//       ::setenv("LOMIRA_PROFILE", "true", 1);
//       EXPECT_FALSE(profiling_enabled());
//     });
//   }
//
// The process is the test executable started anew for this one test, as the
// test main has every death test start (a forked copy would share the state).
// It runs the statements and ends at once, failing when an expectation
// failed, whose report it prints; the test fails with it, or when it dies.
// Statements of the test before the macro run again in that process: keep
// the whole test inside it.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace xlog::testing {

// Runs `statements`, then ends the process at once: 1 when an expectation of
// the test failed, else 0.
template <typename F>
[[noreturn]] void run_then_exit(F&& statements) {
  std::forward<F>(statements)();
  std::fflush(nullptr);
  std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
}

}  // namespace xlog::testing

// The statements become a lambda's body, which sees the test's names.
#define EXPECT_IN_FRESH_PROCESS(...) \
  EXPECT_EXIT(::xlog::testing::run_then_exit([&] __VA_ARGS__), ::testing::ExitedWithCode(0), "")
