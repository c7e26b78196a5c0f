#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <string>

namespace zuda::focus {

// The key of one entry of the focus-handle map. The version tells uses of a
// reused index apart, so an id from before a purge never matches again.
struct FocusId {
  std::uint32_t index = 0;
  std::uint32_t version = 0;

  friend auto operator<=>(const FocusId&, const FocusId&) = default;

  // "FocusId(3v1)"
  std::string debug_text() const;
};

}  // namespace zuda::focus

template <>
struct std::hash<zuda::focus::FocusId> {
  std::size_t operator()(zuda::focus::FocusId id) const noexcept {
    return std::hash<std::uint64_t>{}((std::uint64_t{id.version} << 32) | id.index);
  }
};
