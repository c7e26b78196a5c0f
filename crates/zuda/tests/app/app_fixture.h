#pragma once

// An application over the test platform, entered from the test body the way
// platform events enter it, and a root view for its windows.

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "test_states.h"
#include "zuda/app/app.h"
#include "zuda/asset/asset_manager.h"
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

inline window::WindowBuilder root_window(std::string title, std::optional<Entity<Counter>> shown = std::nullopt) {
  window::WindowOptions options;
  options.title = xstd::SharedString(std::move(title));
  return window::WindowBuilder::of<RootView>(
      std::move(options),
      [shown = std::move(shown)](window::Window&, App& app) {
        return app.new_entity<RootView>([&](Context<RootView>&) { return RootView{shown, 0}; });
      });
}

struct AppFixture {
  std::shared_ptr<zuda::testing::TestPlatform> platform = std::make_shared<zuda::testing::TestPlatform>();
  std::shared_ptr<app::AppCell> cell =
      AppManager::create(std::make_shared<asset::EmptyAssetManager>(), nullptr, platform);

  // One entry into the application: f(AppManager&), then the flushes.
  template <typename F>
  decltype(auto) update(F&& f) {
    return cell->borrow_mut()->update_app(std::forward<F>(f));
  }

  // One window update: f(Window&, App&), then the flushes.
  template <typename F>
  auto update_window(window::AnyWindowHandle handle, F&& f) {
    return cell->borrow_mut()->update_window(handle, std::forward<F>(f));
  }

  window::AnyWindowHandle open_window(std::string title, std::optional<Entity<Counter>> shown = std::nullopt) {
    return update([&](AppManager& manager) {
      return *manager.new_window(root_window(std::move(title), std::move(shown)));
    });
  }

  std::string title_of(const zuda::testing::TestWindow* window) const {
    return window->params().title ? window->params().title->to_string() : std::string();
  }
};

}  // namespace zuda::tests
