/*
 * Turns a WindowBuilder into a line of debug text and into the settings for a platform window.
 * Both conversions only read the builder, and each handles unset optional fields in its own way:
 * the text prints them as None, while the platform settings replace missing bounds with a default.
 */
#include "zuda/window/window_builder.h"

#include <fmt/core.h>

#include "zuda/platform/platform_window.h"

namespace zuda::window {
namespace {

template <typename T, typename F>
std::string optional_text(const std::optional<T>& value, F text) {
  // The callback runs only when a value is present, so it may take the value without a check.
  return value ? fmt::format("Some({})", text(*value)) : "None";
}

std::string_view bool_text(bool value) { return value ? "true" : "false"; }

}  // namespace

std::string WindowBuilder::debug_text() const {
  // Doubled braces print as single ones. Arguments match placeholders by position, so two swapped
  // flags would still compile and print under the wrong labels.
  return fmt::format(
      "WindowBuilder {{ window_bounds: {}, is_focused: {}, is_visible: {}, window_kind: {}, is_movable: {}, "
      "is_movable_by_window_background: {}, is_resizable: {}, is_minimizable: {}, display_id: {}, "
      "window_background: {}, min_window_size: {}, window_decorations: {} }}",
      optional_text(window_bounds, [](const windowing::WindowBounds& bounds) { return bounds.debug_text(); }),
      bool_text(is_focused), bool_text(is_visible), debug_name(window_kind), bool_text(is_movable),
      bool_text(is_movable_by_window_background), bool_text(is_resizable), bool_text(is_minimizable),
      optional_text(display_id, [](display::DisplayId id) { return fmt::format("{:?}", id); }),
      debug_name(window_background),
      optional_text(min_window_size, [](geometry::Size<geometry::Pixels> size) { return fmt::format("{:?}", size); }),
      optional_text(window_decorations, [](windowing::WindowDecorations decorations) { return debug_name(decorations); }));
}

}  // namespace zuda::window

namespace zuda::platform {

// Only the rectangle of window_bounds is passed on; whether it was windowed, maximized or
// fullscreen is not part of the result.
PlatformWindowBuilder PlatformWindowBuilder::from(const window::WindowBuilder& builder) {
  // Designated initializers must follow the declaration order of the struct's members, so a new
  // field has to be placed accordingly.
  return PlatformWindowBuilder{
      .title_bar = builder.title_bar,
      .tabbing_identifier = builder.tabbing_identifier,
      .app_id = builder.app_id,
      .display_id = builder.display_id,
      .bounds = builder.window_bounds ? builder.window_bounds->bounds() : kDefaultBounds,
      .min_window_size = builder.min_window_size,
      .is_movable = builder.is_movable,
      .is_resizable = builder.is_resizable,
      .is_minimizable = builder.is_minimizable,
      .is_movable_by_window_background = builder.is_movable_by_window_background,
      .is_focused = builder.is_focused,
      .is_visible = builder.is_visible,
      .window_kind = builder.window_kind,
      .window_background = builder.window_background,
  };
}

}  // namespace zuda::platform
