#pragma once

// WindowBuilder: everything a window is opened from: where it goes, how the
// native window looks and behaves, its root rem size, and the one-shot
// function that makes its root view once the window exists. App::new_window
// queues one; the window flush opens it (AppManager::new_window), reading
// the options for Window::create and then calling the root view function.
//
//   app.new_window(window_builder([](Window& window, App& app) { return ChatWindow{…}; })
//                      .set_window_bounds(WindowBounds::maximized(bounds))
//                      .set_title_bar_builder(transparent_title_bar_builder()));
//
// The root view function returns the root view's state; the application
// makes it an entity, so the handle's root view type is the state's type.
//
// How the options reach the native window: PlatformWindowBuilder::from
// copies the placement (without bounds: (0, 0), 1024 × 768), the title bar
// and the flags; after opening, the window asks for its decorations (the
// window system's when unset) and background, then zooms a Maximized
// placement or makes a Fullscreen one full screen.

#include <concepts>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "geometry/pixels.h"
#include "geometry/size.h"
#include "xstd/shared_string.h"
#include "xstd/type_id.h"
#include "xstd/unique_function.h"
#include "zuda/app/app_templates.h"
#include "zuda/display/display_id.h"
#include "zuda/element/any_view.h"
#include "zuda/entity/entity.h"
#include "zuda/Forward.h"
#include "zuda/window/window.h"
#include "zuda/windowing/window_bounds.h"
#include "zuda/windowing/window_options.h"

namespace zuda::window {

class WindowBuilder {
 public:
  using RootViewBuilder = xstd::UniqueFunction<element::AnyView(Window&, app::App&)>;

  WindowBuilder(xstd::TypeId root_view_type, RootViewBuilder root_view_builder)
      : root_view_builder(std::move(root_view_builder)), root_view_type(root_view_type) {}

  // ---- The options (the debug text prints the first twelve, in order) ----
  // Where the window opens; its kind is applied once it is open.
  std::optional<windowing::WindowBounds> window_bounds;
  // With is_visible: the window opens in front with the keyboard.
  bool is_focused = true;
  bool is_visible = true;
  windowing::WindowKind window_kind = windowing::WindowKind::Normal;
  bool is_movable = true;
  bool is_movable_by_window_background = false;
  bool is_resizable = true;
  bool is_minimizable = true;
  // The display to open on; the platform's choice when absent.
  std::optional<display::DisplayId> display_id;
  windowing::WindowBackgroundAppearance window_background = windowing::WindowBackgroundAppearance::Opaque;
  // The smallest content size the user can resize to.
  std::optional<geometry::Size<geometry::Pixels>> min_window_size;
  // Who draws the decorations; the window system when absent.
  std::optional<windowing::WindowDecorations> window_decorations;
  std::optional<windowing::TitleBarBuilder> title_bar = windowing::TitleBarBuilder{};
  std::optional<xstd::SharedString> tabbing_identifier;
  // The name the window system groups the program's windows under, which
  // desktop entries match on; the platform's default when absent.
  std::optional<xstd::SharedString> app_id;
  // What 1 rem is in the window's styles.
  geometry::Pixels rem_size{16.0f};
  // ---- The root view ----
  RootViewBuilder root_view_builder;
  xstd::TypeId root_view_type;

  // ---- Setters: each returns the builder with one field replaced ----
  WindowBuilder set_window_bounds(std::optional<windowing::WindowBounds> bounds) && {
    window_bounds = bounds;
    return std::move(*this);
  }
  WindowBuilder set_display_id(std::optional<display::DisplayId> id) && {
    display_id = id;
    return std::move(*this);
  }
  WindowBuilder set_title_bar_builder(std::optional<windowing::TitleBarBuilder> builder) && {
    title_bar = std::move(builder);
    return std::move(*this);
  }
  WindowBuilder set_resizable(bool resizable) && {
    is_resizable = resizable;
    return std::move(*this);
  }
  WindowBuilder set_minimizable(bool minimizable) && {
    is_minimizable = minimizable;
    return std::move(*this);
  }
  WindowBuilder set_min_window_size(std::optional<geometry::Size<geometry::Pixels>> size) && {
    min_window_size = size;
    return std::move(*this);
  }
  WindowBuilder set_app_id(std::optional<xstd::SharedString> id) && {
    app_id = std::move(id);
    return std::move(*this);
  }

  // Runs the root view function; once only.
  element::AnyView build_root_view(Window& window, app::App& app) {
    return std::exchange(root_view_builder, {})(window, app);
  }

  // "WindowBuilder { window_bounds: None, is_focused: true, …, window_decorations: None }"
  std::string debug_text() const;
};

// A builder with the defaults whose root view is the state `build(Window&,
// App&)` returns, made an entity when the window opens.
template <typename F>
  requires std::invocable<F&, Window&, app::App&>
WindowBuilder window_builder(F build) {
  using V = std::remove_cvref_t<std::invoke_result_t<F&, Window&, app::App&>>;
  static_assert(element::Render<V>, "the root view function returns the state of a view");
  return WindowBuilder(xstd::TypeId::of<V>(),
                       [build = std::move(build)](Window& window, app::App& app) mutable -> element::AnyView {
                         V state = build(window, app);
                         return app.new_entity<V>([&](entity::Context<V>&) { return std::move(state); });
                       });
}

}  // namespace zuda::window
