#pragma once

// RecentPeak: the largest of the last `N` values recorded, for storage that
// keeps room for what its recent rounds needed and gives back the rest.
//
//   xstd::RecentPeak<64> peak;
//   const std::size_t keep = peak.record(used_this_frame);
//
// Before `N` values are recorded, the missing ones count as zero.

#include <algorithm>
#include <array>
#include <cstddef>

namespace xstd {

template <std::size_t N>
  requires(N > 0)
class RecentPeak {
 public:
  // Records `value` as the newest, dropping the oldest, and returns the
  // largest of the last N.
  std::size_t record(std::size_t value) noexcept {
    values_[next_] = value;
    next_ = (next_ + 1) % N;
    return *std::max_element(values_.begin(), values_.end());
  }

 private:
  std::array<std::size_t, N> values_{};
  std::size_t next_ = 0;  // the slot the next value replaces
};

}  // namespace xstd
