#include "xlog/fatal.h"

#include <execinfo.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "xlog/line_logger.h"

namespace xlog {
namespace {

// The deepest call stack a backtrace shows.
constexpr int kBacktraceFrames = 128;

}  // namespace

void write_backtrace() { write_backtrace(STDERR_FILENO); }

void write_backtrace(int fd) {
  std::array<void*, kBacktraceFrames> frames{};
  const int count = ::backtrace(frames.data(), kBacktraceFrames);
  ::backtrace_symbols_fd(frames.data(), count, fd);
}

std::string backtrace_text() {
  std::array<void*, kBacktraceFrames> frames{};
  const int count = ::backtrace(frames.data(), kBacktraceFrames);
  const std::unique_ptr<char*, decltype(&std::free)> symbols(::backtrace_symbols(frames.data(), count), &std::free);
  std::string text;
  for (int i = 0; symbols && i < count; ++i) text.append(symbols.get()[i]).push_back('\n');
  return text;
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
