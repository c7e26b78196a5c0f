/*
 * Spawns jobs whose output is a Result, detaches them with logging and compares the captured
 * records with the expected ones. A failure must give one record, with the level asked for and the
 * place of the detach call, while a success gives none. Nobody awaits these tasks, so the
 * dispatcher has to run before the records are read.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "xlog/testing/log_capture.h"
#include "xstd/error.h"
#include "zuda/executor/foreground_executor.h"
#include "zuda/future/task.h"
#include "zuda/testing/test_dispatcher.h"

namespace zuda::future {
namespace {

using testing::TestDispatcher;
using xlog::Level;

// Completes at its first run with the given value, which lets each test choose the success or
// failure the task ends with.
template <typename T>
Future<T> produce(T value) {
  co_return value;
}

// Builds an equal error at each call, so a test can hand one to the task and compare the log with
// the report of another.
xstd::Error failure() { return std::move(xstd::Error("file not readable")).context("picking files"); }

// Anything that hands out a foreground executor will do as the source, as the
// application does.
struct FakeApp {
  executor::ForegroundExecutor executor;
  executor::ForegroundExecutor foreground_executor() const { return executor; }
};

TEST(DetachAndLog, AFailureIsLoggedOnceWithTheCallersPlace) {
  xlog::testing::LogCapture capture;
  TestDispatcher dispatcher;
  const FakeApp app{dispatcher.foreground_executor()};
  // Keeps the spawn on a different line from the detach, so the line check below can tell which of
  // the two places was logged.
  const auto task = [&] {
    return app.executor.spawn(produce<xstd::Result<int>>(std::unexpected(failure())));
  };
  // Must stay directly above the detach call, since the expected line is computed as the next one.
  const std::uint32_t line = __LINE__ + 1;
  task().detach_and_log_err(app);
  dispatcher.run_until_parked();

  const auto records = capture.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level, Level::Error);
  EXPECT_EQ(records[0].message, failure().report());
  EXPECT_EQ(records[0].file, "crates/zuda/tests/task-core/future/detach_and_log_test.cpp");
  EXPECT_EQ(records[0].line, line);
  EXPECT_EQ(records[0].target, "zuda");
}

TEST(DetachAndLog, LevelsAndSuccesses) {
  xlog::testing::LogCapture capture;
  TestDispatcher dispatcher;
  const auto foreground = dispatcher.foreground_executor();
  foreground.spawn(produce<xstd::Result<int>>(std::unexpected(failure()))).detach_and_log(foreground, Level::Warn);
  foreground.spawn(produce<xstd::Result<int>>(3)).detach_and_log_err(foreground);
  // A task that is ready from the start takes part too; its success must leave no record.
  Task<xstd::Result<std::string>>::ready("done").detach_and_log_err(foreground);
  dispatcher.run_until_parked();

  const auto records = capture.records();
  // One record for three tasks: the failure at Warn, and nothing for the spawned or the ready
  // success.
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level, Level::Warn);
  EXPECT_EQ(records[0].message, failure().report());
}

TEST(DetachAndLog, AFailureInsideASuccessIsLoggedToo) {
  xlog::testing::LogCapture capture;
  TestDispatcher dispatcher;
  const auto foreground = dispatcher.foreground_executor();
  using Picked = xstd::Result<std::vector<std::string>>;
  using Nested = xstd::Result<Picked>;
  // The outer Result succeeds and holds a failed one; looking only at the outer level would lose
  // this error.
  const Nested inner_failure{Picked(std::unexpected(failure()))};
  const Nested all_good{Picked(std::vector<std::string>{"a.txt"})};
  foreground.spawn(produce<Nested>(inner_failure)).detach_and_log_err(foreground);
  foreground.spawn(produce<Nested>(all_good)).detach_and_log_err(foreground);
  dispatcher.run_until_parked();
  // Exactly one message also proves that the doubly successful value logged nothing.
  EXPECT_THAT(capture.messages(Level::Error), ::testing::ElementsAre(failure().report()));
}

}  // namespace
}  // namespace zuda::future
