#include "xlog/fatal.h"

#include <execinfo.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>

#include "xlog/line_logger.h"

namespace xlog {

void write_backtrace() { write_backtrace(STDERR_FILENO); }

void write_backtrace(int fd) {
  std::array<void*, 128> frames{};
  const int count = ::backtrace(frames.data(), static_cast<int>(frames.size()));
  ::backtrace_symbols_fd(frames.data(), count, fd);
}

void fatal(std::string_view message, Location caller) {
  const auto target = target_of_path(caller.file);
  const Record record{
      .level = Level::Error,
      .target = target.value_or(std::string_view{}),
      .module_path = target,
      .file = caller.file,
      .line = caller.line,
      .message = message,
  };
  const auto now = WallClock::now();
  const auto line = format_line(record, line_logger_start().value_or(now), now);
  std::fflush(stdout);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputs("stack backtrace:\n", stderr);
  std::fflush(stderr);
  write_backtrace();
  std::abort();
}

}  // namespace xlog
