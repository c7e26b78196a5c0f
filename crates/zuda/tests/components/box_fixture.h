#pragma once

// A window whose root view renders one box that the test builds, drawn in
// full (layout, prepaint, paint, swap) on request, with the pointer moved
// by real input; and the small builders for boxes at fixed places.

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "app/app_fixture.h"
#include "geometry/length.h"
#include "zuda/components/div.h"
#include "zuda/mouse/mouse_event.h"
#include "zuda/scene/scene.h"
#include "zuda/testing/pointer_scenario.h"
#include "zuda/window/window.h"

namespace zuda::tests {

using BuildBox = std::function<components::Div(window::Window&, App&)>;

// Renders whatever its fixture's build returns.
struct BoxView {
  static constexpr std::string_view type_name = "zuda::tests::BoxView";
  const BuildBox* build;

  components::Div render(window::Window& window, Context<BoxView>& cx) { return (*build)(window, cx.app()); }
};

using zuda::testing::box_at;
using zuda::testing::sized_box;

struct BoxFixture : AppFixture {
  BuildBox build = [](window::Window&, App&) { return components::div(); };
  windowing::AnyWindowHandle handle = update([this](AppManager& manager) {
    return *manager.new_window(
        window::window_builder([this](window::Window&, App&) { return BoxView{&build}; }));
  });

  template <typename F>
  auto in_window(F f) {
    return *update_window(handle, std::move(f));
  }

  // A full draw of the box `frame` builds.
  void draw(BuildBox frame) {
    build = std::move(frame);
    redraw();
  }
  void redraw() {
    in_window([](window::Window& window, App& app) {
      window.refresh();
      window.draw(app);
    });
  }

  void move_to(float x, float y) {
    send(handle, mouse::MouseMoveEvent{.position = {geometry::px(x), geometry::px(y)}, .pressed_button = {},
                                       .modifiers = {}});
  }

  // The rendered frame's quads, in paint order.
  std::vector<scene::Quad> quads() {
    return in_window([](window::Window& window, App&) {
      const auto painted = window.rendered_frame().scene.quads();
      return std::vector<scene::Quad>(painted.begin(), painted.end());
    });
  }
};

}  // namespace zuda::tests
