// A scrollable pane scrolled part way, drawn by its window's own frame
// cycle through the offscreen renderer: the thumb over the content.

#include <gtest/gtest.h>

#include <memory>
#include <string_view>

#include "gl_support.h"
#include "zuda/app/app.h"
#include "zuda/app/app_manager.h"
#include "zuda/asset/asset_manager.h"
#include "zuda/components/div.h"
#include "zuda/components/scroll_handle.h"
#include "zuda/components/scrollable_element.h"
#include "zuda/entity/context.h"
#include "zuda/testing/pointer_scenario.h"
#include "zuda/testing/test_platform.h"
#include "zuda/window/window.h"
#include "zuda/window/window_builder.h"
#include "zuda_gl/testing/gl_windows.h"
#include "zuda_gl/testing/golden.h"

namespace zuda_gl {
namespace {

using geometry::px;
using zuda::testing::sized_box;

// A 200 × 120 pane over five 80 px bands (400 px, a maximum of 280),
// scrolled halfway: the thumb is 30 px of the 100 px track, 35 px into it.
struct ScrolledPane {
  static constexpr std::string_view type_name = "zuda_gl::ScrolledPane";

  zuda::components::ScrollHandle handle;

  zuda::components::Div render(zuda::window::Window& window, zuda::entity::Context<ScrolledPane>&) {
    zuda::components::Div bands = zuda::components::div().stack_v();
    for (int band = 0; band < 5; ++band) {
      const float hue = 0.1f + 0.15f * static_cast<float>(band);
      bands.child_(sized_box(200, 80).bg(color::Hsla{hue, 0.6f, 0.85f, 1.0f}));
    }
    return sized_box(200, 120).bg(color::white()).child(
        zuda::components::scrollable_element(window.current_view(), handle, std::move(bands)));
  }
};

TEST(ScrollbarScreenshot, AScrolledPaneShowsItsRoundedThumbOverTheRightEdge) {
  auto platform = std::make_shared<zuda::testing::TestPlatform>();
  testing::use_gl_renderers(*platform);
  auto cell = zuda::app::AppManager::create(std::make_shared<zuda::asset::EmptyAssetManager>(), platform);
  const zuda::windowing::AnyWindowHandle handle = cell->borrow_mut()->update_app([](zuda::app::AppManager& manager) {
    return *manager.new_window(
        zuda::window::window_builder([](zuda::window::Window&, zuda::app::App&) {
          ScrolledPane pane;
          pane.handle.set_offset({px(0), px(-140)});
          return pane;
        }).set_window_bounds(zuda::windowing::WindowBounds::windowed({{px(0), px(0)}, {px(200), px(120)}})));
  });
  zuda::testing::TestWindow& window = *platform->window(handle);
  window.simulate_request_frame();
  ASSERT_EQ(window.presents(), 1);
  const auto image = testing::shown_image(window);
  ASSERT_TRUE(image) << image.error().report();
  EXPECT_TRUE(testing::matches_golden(*image, kGoldens / "scrolled_pane.png"));
}

}  // namespace
}  // namespace zuda_gl
