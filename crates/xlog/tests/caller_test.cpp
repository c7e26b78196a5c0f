/*
 * Checks the location and target that records carry when logged through log_error_with_caller(),
 * log_on_error() and the macros, and the text that fatal() and backtrace_text() produce. The
 * logging tests create a LogCapture first and then inspect its records. Several expectations
 * depend on this file's own path, line numbers and test names, so moving or renaming things here
 * can break them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <expected>

#include "xlog/fatal.h"
#include "xlog/result_ext.h"
#include "xlog/testing/log_capture.h"

namespace xlog {
namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;

TEST(LogErrorWithCaller, TargetIsTheSecondPathComponent) {
  struct Case {
    const char* file;
    std::optional<std::string> target;
  };
  const Case cases[] = {
      {"crates/xstd/src/a", "xstd"},
      {"nopath", std::nullopt},
      {"a/b", "b"},
      {"/home/user/file", "home"},
  };
  for (const auto& c : cases) {
    // A new capture for each case keeps the count at one record.
    testing::LogCapture capture;
    log_error_with_caller(Location{c.file, 7, 1}, "boom");
    const auto records = capture.records();
    ASSERT_EQ(records.size(), 1u) << c.file;
    EXPECT_EQ(records[0].level, Level::Error);
    // A path without a slash yields an empty target but no module path at all, and the two checks
    // tell these apart.
    EXPECT_EQ(records[0].target, c.target.value_or("")) << c.file;
    EXPECT_EQ(records[0].module_path, c.target) << c.file;
    EXPECT_EQ(records[0].file, c.file);
    EXPECT_EQ(records[0].line, 7u);
  }
}

// The report spans several lines, which shows that it stays one record with its line breaks
// intact.
struct ReportingError {
  std::string report() const { return "outer\n\nCaused by:\n    inner"; }
};

TEST(LogOnError, LogsTheReportWithTheCallersLine) {
  testing::LogCapture capture;
  const std::expected<int, ReportingError> failed = std::unexpected(ReportingError{});
  // The call must stay on the very next line, or the expected number is off.
  const auto line = __LINE__ + 1;
  EXPECT_EQ(log_on_error(failed), std::nullopt);
  const auto records = capture.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].message, "outer\n\nCaused by:\n    inner");
  EXPECT_EQ(records[0].line, line);
  // Derived from this file's path, whose second component is "xlog".
  EXPECT_EQ(records[0].target, "xlog");
}

TEST(LogOnError, SuccessPassesThroughSilently) {
  testing::LogCapture capture;
  // The value 5 comes back and, as checked below, nothing is logged.
  EXPECT_EQ(log_on_error(std::expected<int, ReportingError>(5)), 5);
  EXPECT_TRUE(log_on_error(std::expected<void, ReportingError>()));
  EXPECT_TRUE(capture.records().empty());
}

TEST(Macros, CarryTargetFileAndLine) {
  testing::LogCapture capture;
  XLOG_WARN("open_window, window_id={}", 3);
  XLOG_DEBUG_T("zuda::window", "frame");
  const auto records = capture.records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].target, "xlog");
  EXPECT_EQ(records[0].message, "open_window, window_id=3");
  // Holds when the compiler is given the path relative to the source root.
  EXPECT_EQ(records[0].file, "crates/xlog/tests/caller_test.cpp");
  EXPECT_EQ(records[1].target, "zuda::window");
  EXPECT_THAT(capture.messages(Level::Debug), ElementsAre("frame"));
}

TEST(FatalDeathTest, PrintsTheMessageWithTheCallersLocationAndABacktrace) {
  // The statement runs in a child process, whose stderr is matched; the number in brackets varies
  // from run to run, so any digits are accepted.
  EXPECT_DEATH(fatal("already borrowed"),
               "crates/xlog/tests/caller_test.cpp:[0-9]+ \\[[0-9]+\\] - ERROR - already borrowed\nstack backtrace:");
}

TEST(Backtrace, EachLineNamesAFramesFunctionAndItsModuleWithTheOffsets) {
  const std::string text = backtrace_text();
  // MatchesRegex must match the entire text, so a single malformed line fails this. The patterns
  // below therefore end in ".*" to admit the other frames.
  EXPECT_THAT(text, MatchesRegex("(#[0-9]+ [^\n]+\n)+"));
  // The executable exports no symbols: its functions are named from its own
  // symbol table, from the first frame (backtrace_text itself) to the test's.
  EXPECT_THAT(text, MatchesRegex("#0 _ZN4xlog14backtrace_text[^ ]*\\+0x[0-9a-f]+ \\([^ ]*xlog-tests\\+0x[0-9a-f]+\\)\n.*"));
  // The frame's number is left open, as the depth of the test's body is not fixed. "8TestBodyEv"
  // is the mangled end of TestBody().
  EXPECT_THAT(text, MatchesRegex(".*\n#[0-9]+ [^ ]*Backtrace_EachLineNames[A-Za-z]+_Test8TestBodyEv\\+0x[0-9a-f]+ "
                                 "\\([^ ]*xlog-tests\\+0x[0-9a-f]+\\)\n.*"));
}

}  // namespace
}  // namespace xlog
