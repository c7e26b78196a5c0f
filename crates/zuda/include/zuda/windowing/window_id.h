#pragma once

// Names of windows. A WindowId is a slot of the window manager and the
// version of that slot's current use, so the id of a closed window never
// finds the window that reuses its slot. An AnyWindowHandle adds the type of
// the window's root view; it is the value code keeps to address a window.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "xstd/type_id.h"

namespace zuda::windowing {

struct WindowId {
  std::uint32_t index = 0;
  std::uint32_t version = 0;

  friend constexpr auto operator<=>(const WindowId&, const WindowId&) = default;
};

struct WindowIdHash {
  std::size_t operator()(WindowId id) const noexcept {
    return std::hash<std::uint64_t>{}((std::uint64_t{id.version} << 32) | id.index);
  }
};

struct AnyWindowHandle {
  WindowId id;
  xstd::TypeId root_view_type;

  WindowId window_id() const { return id; }

  friend constexpr bool operator==(const AnyWindowHandle&, const AnyWindowHandle&) = default;
};

}  // namespace zuda::windowing
