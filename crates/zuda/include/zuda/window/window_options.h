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

namespace zuda::window {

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

std::string_view debug_name(WindowKind kind);
std::string_view debug_name(WindowBackgroundAppearance appearance);
std::string_view debug_name(WindowDecorations decorations);

}  // namespace zuda::window
