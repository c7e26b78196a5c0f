#pragma once

// A half-open range of indices [start, end): byte offsets into UTF-8 text, or
// UTF-16 code units at the platform's text-input boundary. Nothing checks
// that start <= end; callers that need it check it themselves.

#include <cstddef>

namespace xstd {

struct Range {
  std::size_t start = 0;
  std::size_t end = 0;

  constexpr bool empty() const noexcept { return start >= end; }
  constexpr std::size_t size() const noexcept { return empty() ? 0 : end - start; }

  friend constexpr bool operator==(Range, Range) noexcept = default;
};

}  // namespace xstd
