/*
 * Carries text input requests from the platform to the application's InputHandler. Each method
 * hands a small callback to in_window, which enters the window's update and supplies the handler
 * with the window and application it needs. Queries return the handler's answer, while edits do
 * nothing when the update cannot run. The two geometric queries also shift coordinates by
 * moved_by, in opposite directions, because the platform and the handler may place the origin
 * differently.
 */
#include "zuda/input/input_handler.h"

#include <type_traits>
#include <utility>

namespace zuda::input {
namespace {

// Runs `op(InputHandler&, Window&, App&)` inside an update of the handler's
// window; none when the window or the application is gone.
template <typename Op>
auto in_window(PlatformInputHandler& input, Op op) {
  using R = std::invoke_result_t<Op&, InputHandler&, window::Window&, app::App&>;
  // A variable of type void cannot be declared, so operations without a result need their own
  // branch.
  if constexpr (std::is_void_v<R>) {
    input.window([&](window::Window& window, app::App& app) { op(*input.handler, window, app); });
  } else {
    // Starts as an empty value, which the caller gets if the callback does not run. The callback
    // writes here by reference, so input.window has to finish it before returning.
    R result{};
    input.window([&](window::Window& window, app::App& app) { result = op(*input.handler, window, app); });
    return result;
  }
}

}  // namespace

std::optional<Utf16Selection> PlatformInputHandler::selected_text_range(bool ignore_disabled_input) {
  return in_window(*this, [&](InputHandler& handler, window::Window& window, app::App& app) {
    return handler.selected_text_range(ignore_disabled_input, window, app);
  });
}

std::optional<xstd::Range> PlatformInputHandler::marked_text_range() {
  return in_window(*this, [&](InputHandler& handler, window::Window& window, app::App& app) {
    return handler.marked_text_range(window, app);
  });
}

// adjusted_range is passed through for the handler to fill; when the callback does not run, it
// keeps the caller's value.
std::optional<std::string> PlatformInputHandler::text_for_range(xstd::Range range,
                                                               std::optional<xstd::Range>& adjusted_range) {
  return in_window(*this, [&](InputHandler& handler, window::Window& window, app::App& app) {
    return handler.text_for_range(range, adjusted_range, window, app);
  });
}

void PlatformInputHandler::replace_text_in_range(std::optional<xstd::Range> replacement_range, std::string_view text) {
  in_window(*this, [&](InputHandler& handler, window::Window& window, app::App& app) {
    handler.replace_text_in_range(replacement_range, text, window, app);
  });
}

void PlatformInputHandler::replace_and_mark_text_in_range(std::optional<xstd::Range> range, std::string_view new_text,
                                                          std::optional<xstd::Range> new_selected_range) {
  in_window(*this, [&](InputHandler& handler, window::Window& window, app::App& app) {
    handler.replace_and_mark_text_in_range(range, new_text, new_selected_range, window, app);
  });
}

void PlatformInputHandler::unmark_text() {
  in_window(*this, [&](InputHandler& handler, window::Window& window, app::App& app) {
    handler.unmark_text(window, app);
  });
}

std::optional<geometry::Bounds<geometry::Pixels>> PlatformInputHandler::bounds_for_range(xstd::Range range) {
  std::optional<geometry::Bounds<geometry::Pixels>> bounds =
      in_window(*this, [&](InputHandler& handler, window::Window& window, app::App& app) {
        return handler.bounds_for_range(range, window, app);
      });
  // With moved_by (10, 5), a handler origin of (2, 3) is reported as (12, 8); the size is
  // unchanged.
  if (bounds) bounds->origin = {bounds->origin.x + moved_by.x, bounds->origin.y + moved_by.y};
  return bounds;
}

std::optional<std::size_t> PlatformInputHandler::character_index_for_point(geometry::Point<geometry::Pixels> point) {
  return in_window(*this, [&](InputHandler& handler, window::Window& window, app::App& app) {
    // Inverse of the shift in bounds_for_range: with moved_by (10, 5), the platform's (12, 8)
    // reaches the handler as (2, 3). Both must change together.
    return handler.character_index_for_point({point.x - moved_by.x, point.y - moved_by.y}, window, app);
  });
}

}  // namespace zuda::input
