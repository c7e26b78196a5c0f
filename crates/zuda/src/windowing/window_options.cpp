/*
 * Provides a preset for a transparent title bar and the debug text of window settings. The enum
 * functions return views of string literals, so their results stay valid for the whole program.
 */
#include "zuda/windowing/window_options.h"

#include <fmt/core.h>

#include "zuda/windowing/window_bounds.h"

namespace zuda::windowing {

TitleBarBuilder transparent_title_bar_builder() {
  return TitleBarBuilder{
      .title = std::nullopt,
      .traffic_light_position = geometry::Point<geometry::Pixels>{geometry::px(9.0f), geometry::px(9.0f)},
      .transparent = true,
  };
}

std::string_view debug_name(WindowKind kind) {
  switch (kind) {
    case WindowKind::Normal: return "Normal";
    case WindowKind::PopUp: return "PopUp";
    case WindowKind::Floating: return "Floating";
  }
  // A value outside the cases above reads as "Normal".
  return "Normal";
}

std::string_view debug_name(WindowBackgroundAppearance appearance) {
  switch (appearance) {
    case WindowBackgroundAppearance::Opaque: return "Opaque";
    case WindowBackgroundAppearance::Transparent: return "Transparent";
    case WindowBackgroundAppearance::Blurred: return "Blurred";
  }
  return "Opaque";
}

std::string_view debug_name(WindowDecorations decorations) {
  // Every value but Client reads as "Server".
  return decorations == WindowDecorations::Client ? "Client" : "Server";
}

std::string WindowBounds::debug_text() const {
  // Fullscreen is the fallback here, so a new kind would print as "Fullscreen" until it gets its
  // own test.
  const char* kind = kind_ == Kind::Windowed ? "Windowed" : kind_ == Kind::Maximized ? "Maximized" : "Fullscreen";
  return fmt::format("{}({:?})", kind, bounds_);
}

}  // namespace zuda::windowing
