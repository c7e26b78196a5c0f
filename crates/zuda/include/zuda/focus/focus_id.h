#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <typeindex>  // std::hash, without the rest of <functional>

namespace zuda::app {
class App;
}

namespace zuda::window {
class Window;
}

namespace zuda::focus {

// The key of one entry of the focus-handle map. The version tells uses of a
// reused index apart, so an id from before a purge never matches again.
struct FocusId {
  std::uint32_t index = 0;
  std::uint32_t version = 0;

  friend auto operator<=>(const FocusId&, const FocusId&) = default;

  // Whether this id's element is the window's focused element or encloses
  // it, in the window's rendered frame. False while the window has no focus
  // or its focused handle is gone.
  bool contains_focused(const window::Window& window, const app::App& app) const;
  // Whether this id's element is the focused element or lies inside it.
  bool within_focused(const window::Window& window, const app::App& app) const;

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
