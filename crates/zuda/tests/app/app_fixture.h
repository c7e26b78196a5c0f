#pragma once

// An application over the test platform, entered from the test body the way
// platform events enter it, and a root view for its windows.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "test_states.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/asset/asset_manager.h"
#include "zuda/testing/styled_test_element.h"
#include "zuda/testing/test_platform.h"
#include "zuda/window/window.h"
#include "zuda/window/window_builder.h"

namespace zuda::tests {

// Renders by reading `shown`, if set, and counts its renders.
struct RootView {
  static constexpr std::string_view type_name = "zuda::tests::RootView";
  std::optional<Entity<Counter>> shown;
  int renders = 0;

  xstd::SharedString render(window::Window&, Context<RootView>& cx) {
    ++renders;
    if (shown) (void)shown->read(cx);
    return "root";
  }
};

// A root view whose frame `build` describes (dispatch nodes, key contexts,
// focus handles, listeners, tab stops): it renders one element that runs
// `build` while it prepaints, with the root dispatch node (the view's own)
// active, where key events and actions go when nothing is focused.
struct FrameView {
  static constexpr std::string_view type_name = "zuda::tests::FrameView";
  std::function<void(window::Window&, App&)> build;

  zuda::testing::StyledTestElement render(window::Window&, Context<FrameView>&) {
    return zuda::testing::StyledTestElement(style::Style{}).on_prepaint(
        [build = build](const element::UniqueElementId*, const geometry::Bounds<geometry::Pixels>&,
                        window::Window& window, App& app) {
          if (!build) return;
          dispatch::DispatchTree& tree = window.next_frame().dispatch_tree;
          const dispatch::NodeIndex own = *tree.active_node();
          tree.set_active_node(*tree.node(own)->parent);
          build(window, app);
          tree.set_active_node(own);
        });
  }
};

inline window::WindowBuilder root_window(std::string title, std::optional<Entity<Counter>> shown = std::nullopt) {
  windowing::TitleBarBuilder title_bar;
  title_bar.title = xstd::SharedString(std::move(title));
  return window::window_builder([shown = std::move(shown)](window::Window&, App&) { return RootView{shown, 0}; })
      .set_title_bar_builder(std::move(title_bar));
}

struct AppFixture {
  std::shared_ptr<zuda::testing::TestPlatform> platform = std::make_shared<zuda::testing::TestPlatform>();
  std::shared_ptr<app::AppCell> cell =
      AppManager::create(std::make_shared<asset::EmptyAssetManager>(), platform);

  // One entry into the application: f(AppManager&), then the flushes.
  template <typename F>
  decltype(auto) update(F&& f) {
    return cell->borrow_mut()->update_app(std::forward<F>(f));
  }

  // One window update: f(Window&, App&), then the flushes.
  template <typename F>
  auto update_window(windowing::AnyWindowHandle handle, F&& f) {
    return cell->borrow_mut()->update_window(handle, std::forward<F>(f));
  }

  windowing::AnyWindowHandle open_window(std::string title, std::optional<Entity<Counter>> shown = std::nullopt) {
    return update([&](AppManager& manager) {
      return *manager.new_window(root_window(std::move(title), std::move(shown)));
    });
  }

  // A window whose frames `build` describes; it runs at each draw.
  windowing::AnyWindowHandle open_frame_window(std::function<void(window::Window&, App&)> build) {
    return update([&](AppManager& manager) {
      return *manager.new_window(window::window_builder(
          [build = std::move(build)](window::Window&, App&) mutable { return FrameView{std::move(build)}; }));
    });
  }

  // Input from the window's native side, one event per update.
  window::DispatchEventResult send(windowing::AnyWindowHandle handle, platform::PlatformInput event) {
    return *update_window(handle,
                          [&](window::Window& window, App& app) { return window.dispatch_event(event, app); });
  }
  // The key-down of a keystroke written as text ("ctrl-k").
  window::DispatchEventResult type(windowing::AnyWindowHandle handle, std::string_view keystroke) {
    return send(handle, keyboard::KeyDownEvent{*keyboard::Keystroke::parse(keystroke)});
  }

  std::string title_of(const zuda::testing::TestWindow* window) const {
    const auto& title_bar = window->params().title_bar;
    return title_bar && title_bar->title ? title_bar->title->to_string() : std::string();
  }
};

}  // namespace zuda::tests
