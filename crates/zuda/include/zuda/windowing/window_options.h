#pragma once

// The small option types of a native window, shared by the WindowBuilder and
// the platform's native options (platform_window.h): the title bar, the kind
// of window, its background and who draws its decorations. Each enum's debug
// text is its variant name.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "geometry/pixels.h"
#include "geometry/point.h"
#include "xstd/shared_string.h"

namespace zuda::windowing {

// The native title bar.
struct TitleBarBuilder {
  // The native window's title.
  std::optional<xstd::SharedString> title;
  // Where the native window buttons go.
  std::optional<geometry::Point<geometry::Pixels>> traffic_light_position;
  // The title bar is see-through and its title hidden: content runs under it.
  bool transparent = false;

  TitleBarBuilder set_traffic_light_position(geometry::Point<geometry::Pixels> position) && {
    traffic_light_position = position;
    return std::move(*this);
  }

  friend bool operator==(const TitleBarBuilder&, const TitleBarBuilder&) = default;
};

// A title bar with no title that content runs under, buttons at (9, 9).
TitleBarBuilder transparent_title_bar_builder();

enum class WindowKind : std::uint8_t { Normal, PopUp, Floating };

enum class WindowBackgroundAppearance : std::uint8_t { Opaque, Transparent, Blurred };

// Who draws the frame around the window: the window system, or the window itself.
enum class WindowDecorations : std::uint8_t { Server, Client };

// The edges of a window that lie against a neighbour or the screen's edge
// (the window manager tiled it there): a self-drawn frame leaves them square
// and without a resize border.
struct Tiling {
  bool top = false;
  bool left = false;
  bool right = false;
  bool bottom = false;

  static constexpr Tiling tiled() { return {true, true, true, true}; }
  constexpr bool is_tiled() const { return top || left || right || bottom; }

  friend constexpr bool operator==(const Tiling&, const Tiling&) = default;
};

// The decorations a window has now: the window system's, or its own with the
// tiling of its edges (the tiling means nothing for the window system's).
struct Decorations {
  WindowDecorations kind = WindowDecorations::Server;
  Tiling tiling{};

  static constexpr Decorations server() { return {}; }
  static constexpr Decorations client(Tiling tiling) { return {WindowDecorations::Client, tiling}; }

  friend constexpr bool operator==(const Decorations&, const Decorations&) = default;
};

// Which of the window system's controls a self-drawn title bar should offer.
struct WindowControls {
  bool fullscreen = true;
  bool maximize = true;
  bool minimize = true;
  bool window_menu = true;

  friend constexpr bool operator==(const WindowControls&, const WindowControls&) = default;
};

// The edge or corner a resize started from the window's own frame pulls.
enum class ResizeEdge : std::uint8_t { Top, TopRight, Right, BottomRight, Bottom, BottomLeft, Left, TopLeft };

std::string_view debug_name(WindowKind kind);
std::string_view debug_name(WindowBackgroundAppearance appearance);
std::string_view debug_name(WindowDecorations decorations);

}  // namespace zuda::windowing
