#include "zuda/window/window_builder.h"

#include <fmt/core.h>

#include "xstd/shared_string.h"

namespace zuda::window {
namespace {

std::string debug_text(const WindowBounds& bounds) {
  const char* kind = bounds.kind() == WindowBounds::Kind::Windowed    ? "Windowed"
                     : bounds.kind() == WindowBounds::Kind::Maximized ? "Maximized"
                                                                      : "Fullscreen";
  return fmt::format("{}({:?})", kind, bounds.bounds());
}

template <typename T, typename F>
std::string optional_text(const std::optional<T>& value, F text) {
  return value ? fmt::format("Some({})", text(*value)) : "None";
}

}  // namespace

std::string WindowBuilder::debug_text() const {
  return fmt::format(
      "WindowBuilder {{ options: WindowOptions {{ window_bounds: {}, title: {}, display_id: {} }}, "
      "root_view_type: {} }}",
      optional_text(options_.window_bounds, [](const WindowBounds& bounds) { return window::debug_text(bounds); }),
      optional_text(options_.title, [](const xstd::SharedString& title) { return fmt::format("{:?}", title); }),
      optional_text(options_.display_id, [](display::DisplayId id) { return fmt::format("{:?}", id); }),
      xstd::debug_quoted(root_view_type_.name()));
}

}  // namespace zuda::window
