#pragma once

// One window of a fresh application on the test platform, for the benchmarks
// that need a Window to paint or lay out into.

#include <memory>
#include <string_view>
#include <utility>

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

// One window of a fresh application, kept open across updates, so work
// queued by one update (background loads) can run before the next.
class BenchWindow {
 public:
  BenchWindow()
      : platform_(std::make_shared<zuda::testing::TestPlatform>()),
        cell_(zuda::app::AppManager::create(std::make_shared<zuda::asset::EmptyAssetManager>(), platform_)),
        handle_(cell_->borrow_mut()->update_app([](zuda::app::AppManager& manager) {
          return *manager.new_window(
              zuda::window::window_builder([](zuda::window::Window&, zuda::app::App&) { return EmptyView{}; }));
        })) {}

  // Runs `body(window, app)` inside one window update.
  template <typename Body>
  void update(Body body) {
    (void)cell_->borrow_mut()->update_window(handle_,
                                             [&](zuda::window::Window& window, zuda::app::App& app) { body(window, app); });
  }

  // Runs every job the updates queued, background ones included.
  void run_until_parked() { platform_->dispatcher().run_until_parked(); }

 private:
  std::shared_ptr<zuda::testing::TestPlatform> platform_;
  std::shared_ptr<zuda::app::AppCell> cell_;
  zuda::window::AnyWindowHandle handle_;
};

// Runs `body(window, app)` inside one window update of a fresh application.
template <typename Body>
void in_window(Body body) {
  BenchWindow().update(std::move(body));
}

}  // namespace zuda_bench
