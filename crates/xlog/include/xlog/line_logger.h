#pragma once

// The application's logger: one line per record on standard error,
//
//   <file>:<line> [<ms since install>] - <LEVEL> - <message>
//
// with "unknown" and 0 for a record without file or line. The start time is
// wall-clock time, so the elapsed figure follows clock adjustments; a clock
// reading earlier than the start prints 0.

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>

#include "xlog/filter.h"
#include "xlog/xlog.h"

namespace xlog {

using WallClock = std::chrono::system_clock;

std::string format_line(const Record& record, WallClock::time_point start, WallClock::time_point now);

class LineLogger final : public Logger {
 public:
  LineLogger(Filter filter, WallClock::time_point start, std::FILE* out = stderr);

  bool enabled(Level level, std::string_view target) const override;
  void log(const Record& record) override;

  WallClock::time_point start() const { return start_; }
  const Filter& filter() const { return filter_; }

 private:
  Filter filter_;
  WallClock::time_point start_;
  std::FILE* out_;
  std::mutex write_lock_;
};

// Builds the line logger from RUST_LOG with `start` as its start time, installs
// it and sets the facade's maximum level. False when a logger was installed.
bool install_line_logger(WallClock::time_point start);

// The installed line logger's start time, if the installed logger is one.
std::optional<WallClock::time_point> line_logger_start();

}  // namespace xlog
