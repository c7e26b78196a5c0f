#pragma once

// WindowBuilder: everything needed to open a window: its options and a
// one-shot constructor of its root view, which runs once the window exists.
// App::new_window queues one; the window flush opens it.
//
//   app.new_window(WindowBuilder::of<ChatWindow>(options, [](Window& window, App& app) {
//     return app.new_entity<ChatWindow>([](Context<ChatWindow>&) { return ChatWindow{}; });
//   }));

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "geometry/pixels.h"
#include "xstd/shared_string.h"
#include "xstd/type_id.h"
#include "zuda/display/display_id.h"
#include "zuda/entity/any_view.h"
#include "zuda/entity/entity.h"
#include "zuda/Forward.h"
#include "zuda/window/window.h"
#include "zuda/window/window_bounds.h"

namespace zuda::window {

struct WindowOptions {
  // Where the window opens; centred on its display at a default size when absent.
  std::optional<WindowBounds> window_bounds;
  std::optional<xstd::SharedString> title;
  // The display to open on; the primary display when absent.
  std::optional<display::DisplayId> display_id;
  // The window's root rem size: what 1 rem is in its styles.
  geometry::Pixels rem_size{16.0f};
};

class WindowBuilder {
 public:
  using BuildRootView = std::move_only_function<entity::AnyView(Window&, app::App&)>;

  // `build(Window&, App&) -> Entity<V>` makes the root view.
  template <element::Render V, typename F>
  static WindowBuilder of(WindowOptions options, F build) {
    return WindowBuilder(std::move(options), xstd::TypeId::of<V>(),
                         [build = std::move(build)](Window& window, app::App& app) mutable -> entity::AnyView {
                           return entity::Entity<V>(build(window, app));
                         });
  }

  WindowBuilder(WindowOptions options, xstd::TypeId root_view_type, BuildRootView build_root_view)
      : options_(std::move(options)), root_view_type_(root_view_type), build_root_view_(std::move(build_root_view)) {}

  const WindowOptions& options() const { return options_; }
  xstd::TypeId root_view_type() const { return root_view_type_; }

  // Runs the constructor; once only.
  entity::AnyView build_root_view(Window& window, app::App& app) {
    return std::exchange(build_root_view_, {})(window, app);
  }

  // "WindowBuilder { options: WindowOptions { window_bounds: None, title: Some(\"Chat\"),
  // display_id: Some(DisplayId(1)) }, root_view_type: \"…\" }"
  std::string debug_text() const;

 private:
  WindowOptions options_;
  xstd::TypeId root_view_type_;
  BuildRootView build_root_view_;
};

}  // namespace zuda::window
