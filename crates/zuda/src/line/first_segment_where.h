#pragma once

// first_segment_where: a binary search over a line box's segments, for the
// questions whose answer holds from some segment on (its bytes reach a
// byte, its bottom lies below a height): a long line's queries and paint
// find their segment without going over those before it.

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <ranges>

namespace zuda::line::detail {

// The first of segments [0, count) for which `reached` holds, `count` when
// none does; `reached` must hold for every segment after one it holds for.
template <std::predicate<std::size_t> Reached>
std::size_t first_segment_where(std::size_t count, Reached reached) {
  const auto segments = std::views::iota(std::size_t{0}, count);
  const auto found = std::ranges::partition_point(segments, [&](std::size_t k) { return !reached(k); });
  return static_cast<std::size_t>(found - segments.begin());
}

}  // namespace zuda::line::detail
