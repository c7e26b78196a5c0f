#pragma once

// An application on the headless platform for the caret and selection
// tests: its clock moves only when a test advances it, and a window paints
// whatever the test hands it.

#include <chrono>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "zuda/app/app.h"
#include "zuda/app/app_manager.h"
#include "zuda/app/app_templates.h"
#include "zuda/asset/asset_manager.h"
#include "zuda/entity/context.h"
#include "zuda/scene/scene.h"
#include "zuda/testing/styled_test_element.h"
#include "zuda/testing/test_platform.h"
#include "zuda/testing/test_window.h"
#include "zuda/window/window.h"
#include "zuda/window/window_builder.h"

namespace xsystem::xtext::testing {

using Painter = std::function<void(zuda::window::Window&, zuda::app::App&)>;

// The window's root view: a full-size box that runs the painter.
struct PaintingView {
  static constexpr std::string_view type_name = "xsystem::xtext::testing::PaintingView";
  std::shared_ptr<Painter> painter;

  zuda::testing::StyledTestElement render(zuda::window::Window&, zuda::entity::Context<PaintingView>&) {
    zuda::style::Style fill;
    fill.size = {geometry::DefiniteLength::fraction(1.0f), geometry::DefiniteLength::fraction(1.0f)};
    return zuda::testing::StyledTestElement(fill).on_paint(
        [painter = painter](const auto*, const auto&, zuda::window::Window& window, zuda::app::App& app) {
          if (*painter) (*painter)(window, app);
        });
  }
};

struct XtextTestApp {
  std::shared_ptr<zuda::testing::TestPlatform> platform = std::make_shared<zuda::testing::TestPlatform>();
  std::shared_ptr<zuda::app::AppCell> cell =
      zuda::app::AppManager::create(std::make_shared<zuda::asset::EmptyAssetManager>(), platform);

  template <typename F>
  decltype(auto) update(F&& f) {
    return cell->borrow_mut()->update_app([&](zuda::app::AppManager& manager) -> decltype(auto) {
      return f(manager.app());
    });
  }

  void advance(std::chrono::milliseconds by) { platform->dispatcher().advance_clock(by); }

  // The quads of a full frame in which `painter` paints.
  std::vector<zuda::scene::Quad> paint(Painter painter) {
    auto slot = std::make_shared<Painter>(std::move(painter));
    const zuda::windowing::AnyWindowHandle handle =
        cell->borrow_mut()->update_app([&](zuda::app::AppManager& manager) {
          return *manager.new_window(zuda::window::window_builder(
              [slot](zuda::window::Window&, zuda::app::App&) { return PaintingView{slot}; }));
        });
    return *cell->borrow_mut()->update_window(handle, [](zuda::window::Window& window, zuda::app::App& app) {
      window.refresh();
      window.draw(app);
      const auto quads = window.rendered_frame().scene.quads();
      return std::vector<zuda::scene::Quad>(quads.begin(), quads.end());
    });
  }
};

}  // namespace xsystem::xtext::testing
