/*
 * Pins down the exact text of a log line and checks that LineLogger applies its filter before
 * writing. format_line() takes both times as arguments, so the elapsed part can be tested exactly
 * without sleeping.
 */
#include <gtest/gtest.h>

#include "xlog/line_logger.h"

namespace xlog {
namespace {

using std::chrono::milliseconds;

TEST(LineFormat, PiecesInOrder) {
  const auto start = WallClock::now();
  const Record record{.level = Level::Warn, .target = "zuda", .file = "crates/zuda/src/app.cpp", .line = 42,
                      .message = "delete_message, message_id=7"};
  // 2500 ms after the start appears as a plain count of milliseconds, not as seconds.
  EXPECT_EQ(format_line(record, start, start + milliseconds(2500)),
            "crates/zuda/src/app.cpp:42 [2500] - WARN - delete_message, message_id=7\n");
}

TEST(LineFormat, RecordWithoutLocationSaysUnknownAndZero) {
  const auto start = WallClock::now();
  const Record record{.level = Level::Error, .message = "boom"};
  EXPECT_EQ(format_line(record, start, start), "unknown:0 [0] - ERROR - boom\n");
}

TEST(LineFormat, ElapsedTruncatesAndNeverGoesNegative) {
  const auto start = WallClock::now();
  const Record record{.level = Level::Info, .file = "a", .line = 1, .message = "m"};
  // 999 microseconds is short of a full millisecond and is cut to 0, not rounded up to 1.
  EXPECT_EQ(format_line(record, start, start + std::chrono::microseconds(999)), "a:1 [0] - INFO - m\n");
  // Five milliseconds before the start is clamped to 0.
  EXPECT_EQ(format_line(record, start, start - milliseconds(5)), "a:1 [0] - INFO - m\n");
}

TEST(LineFormat, LevelNames) {
  EXPECT_EQ(level_name(Level::Error), "ERROR");
  EXPECT_EQ(level_name(Level::Warn), "WARN");
  EXPECT_EQ(level_name(Level::Info), "INFO");
  EXPECT_EQ(level_name(Level::Debug), "DEBUG");
  EXPECT_EQ(level_name(Level::Trace), "TRACE");
}

TEST(LineLogger, WritesOnlyWhatTheFilterLetsThrough) {
  // A temporary file stands in for the output stream, so the test can read back what was written.
  std::FILE* out = std::tmpfile();
  // An empty spec means errors only, so of the two records below the warning must be dropped.
  LineLogger logger(Filter::parse(""), WallClock::now(), out);
  logger.log(Record{.level = Level::Error, .target = "zuda", .file = "f", .line = 3, .message = "kept"});
  logger.log(Record{.level = Level::Warn, .target = "zuda", .file = "f", .line = 4, .message = "dropped"});
  // Switching a stream from writing to reading needs a reposition, and the reading must start at
  // the top.
  std::rewind(out);
  char buffer[256] = {};
  const auto size = std::fread(buffer, 1, sizeof buffer - 1, out);
  std::fclose(out);
  const std::string written(buffer, size);
  // The elapsed time depends on the run, so just the parts around it are compared.
  EXPECT_TRUE(written.starts_with("f:3 [")) << written;
  EXPECT_TRUE(written.ends_with("] - ERROR - kept\n")) << written;
  EXPECT_EQ(written.find("dropped"), std::string::npos);
}

}  // namespace
}  // namespace xlog
