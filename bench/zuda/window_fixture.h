#pragma once

// One window of a fresh application on the test platform, for the benchmarks
// that need a Window to paint or lay out into.

#include <memory>
#include <string_view>

#include "xstd/shared_string.h"
#include "zuda/app/app.h"
#include "zuda/app/app_manager.h"
#include "zuda/asset/asset_manager.h"
#include "zuda/entity/context.h"
#include "zuda/testing/test_platform.h"
#include "zuda/window/window.h"
#include "zuda/window/window_builder.h"

namespace zuda_bench {

// A root view that renders nothing: the benchmarks draw into the window themselves.
struct EmptyView {
  static constexpr std::string_view type_name = "bench::EmptyView";
  xstd::SharedString render(zuda::window::Window&, zuda::entity::Context<EmptyView>&) { return ""; }
};

// Runs `body(window, app)` inside one window update of a fresh application.
template <typename Body>
void in_window(Body body) {
  auto platform = std::make_shared<zuda::testing::TestPlatform>();
  auto cell = zuda::app::AppManager::create(std::make_shared<zuda::asset::EmptyAssetManager>(), platform);
  const zuda::window::AnyWindowHandle handle = cell->borrow_mut()->update_app([](zuda::app::AppManager& manager) {
    return *manager.new_window(
        zuda::window::window_builder([](zuda::window::Window&, zuda::app::App&) { return EmptyView{}; }));
  });
  (void)cell->borrow_mut()->update_window(handle,
                                          [&](zuda::window::Window& window, zuda::app::App& app) { body(window, app); });
}

}  // namespace zuda_bench
