/*
 * Formats elapsed times, prints them to stderr and reports whether the environment turns profiling
 * on.
 */
#include "xstd/time.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

namespace xstd::time {

bool profiling_enabled() {
  // Read once, on the first call; later changes to the environment have no effect.
  static const bool enabled = [] {
    const char* value = std::getenv("LOMIRA_PROFILE");
    return value != nullptr && std::strcmp(value, "1") == 0;
  }();
  return enabled;
}

std::string format_duration(std::chrono::nanoseconds elapsed) {
  const auto total = static_cast<unsigned long long>(elapsed.count() < 0 ? 0 : elapsed.count());
  struct Unit {
    unsigned long long nanos;
    int fraction_digits;
    const char* suffix;
  };
  static constexpr Unit units[] = {
      {1'000'000'000ULL, 9, "s"}, {1'000'000ULL, 6, "ms"}, {1'000ULL, 3, "µs"}, {1ULL, 0, "ns"}};
  // Takes the largest unit that fits; nanoseconds are accepted regardless, so zero gives "0ns".
  for (const auto& unit : units) {
    if (total < unit.nanos && unit.nanos != 1) continue;
    auto text = fmt::format("{}", total / unit.nanos);
    if (const auto fraction = total % unit.nanos; fraction != 0) {
      // Padding keeps the leading zeros of the fraction: 1,050,000 ns is 1 ms with 50000 left,
      // padded to 050000 and trimmed to 05, giving "1.05ms".
      auto digits = fmt::format("{:0{}}", fraction, unit.fraction_digits);
      digits.erase(digits.find_last_not_of('0') + 1);
      text += '.';
      text += digits;
    }
    return text + unit.suffix;
  }
  return "0ns";
}

void print_elapsed(std::string_view label, std::chrono::nanoseconds elapsed) {
  const auto line = fmt::format("{}: {}\n", label, format_duration(elapsed));
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace xstd::time
