/*
 * Writes each record that passes the filter as one text line, stamped with the milliseconds since
 * a given start. install_line_logger() builds the logger from the environment and makes it the
 * process's logger.
 */
#include "xlog/line_logger.h"

#include <fmt/format.h>

namespace xlog {

std::string format_line(const Record& record, WallClock::time_point start, WallClock::time_point now) {
  // A clock reading before the start counts as zero, so the stamp is never negative.
  const auto elapsed = now < start ? WallClock::duration::zero() : now - start;
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
  return fmt::format("{}:{} [{}] - {} - {}\n", record.file.value_or("unknown"), record.line.value_or(0), millis,
                     level_name(record.level), record.message);
}

LineLogger::LineLogger(Filter filter, WallClock::time_point start, std::FILE* out)
    : filter_(std::move(filter)), start_(start), out_(out) {}

bool LineLogger::enabled(Level level, std::string_view target) const { return filter_.enabled(level, target); }

void LineLogger::log(const Record& record) {
  if (!filter_.matches(record.level, record.target, record.message)) return;
  const auto line = format_line(record, start_, WallClock::now());
  // Formatting is done before the lock; write and flush share it, so lines from several threads do
  // not mix.
  std::lock_guard lock(write_lock_);
  std::fwrite(line.data(), 1, line.size(), out_);
  std::fflush(out_);
}

bool install_line_logger(WallClock::time_point start) {
  auto logger = std::make_unique<LineLogger>(Filter::from_env(), start);
  // Read before the move, which leaves the pointer empty.
  const auto level = logger->filter().max_level();
  if (!set_logger(std::move(logger))) return false;
  // Set after a successful install, so a refused one leaves the current ceiling alone.
  set_max_level(level);
  return true;
}

std::optional<WallClock::time_point> line_logger_start() {
  if (auto* line_logger = dynamic_cast<LineLogger*>(logger())) return line_logger->start();
  return std::nullopt;
}

}  // namespace xlog
