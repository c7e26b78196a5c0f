#pragma once

// Timing of sections of work, switched on by LOMIRA_PROFILE=1 (read once per
// process; any other value, or none, leaves it off):
//
//   auto scene = xstd::time::profile("frame duration", [&] { return draw(); });
//
// prints "frame duration: 1.5ms" to standard error when on.

#include <chrono>
#include <string>
#include <string_view>
#include <utility>

namespace xstd::time {

bool profiling_enabled();

// The elapsed time in the largest unit with a non-zero integer part: "2s",
// "1.5ms", "250µs", "12ns"; fraction digits without trailing zeros.
std::string format_duration(std::chrono::nanoseconds elapsed);

void print_elapsed(std::string_view label, std::chrono::nanoseconds elapsed);

template <typename F>
decltype(auto) profile(std::string_view label, F&& work) {
  if (!profiling_enabled()) return std::forward<F>(work)();
  struct Report {
    std::string_view label;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    ~Report() { print_elapsed(label, std::chrono::steady_clock::now() - start); }
  } report{label};
  return std::forward<F>(work)();
}

}  // namespace xstd::time
