#pragma once

#include <cstdint>

namespace zuda::layout {

// The key of one node in a window's layout engine: a slot index in the low
// 32 bits and the slot's version in the high 32 bits, so a key kept from an
// earlier frame is recognised as stale. Elements only store and pass it on.
struct LayoutId {
  std::uint64_t value = 0;

  friend constexpr bool operator==(LayoutId, LayoutId) = default;
};

}  // namespace zuda::layout
