// A window drawn by its own frame cycle, with real text, through the
// offscreen renderer.

#include <gtest/gtest.h>

#include <memory>
#include <string_view>

#include "gl_support.h"
#include "zuda/app/app.h"
#include "zuda/app/app_manager.h"
#include "zuda/asset/asset_manager.h"
#include "zuda/element/parental.h"
#include "zuda/entity/context.h"
#include "zuda/testing/styled_test_element.h"
#include "zuda/testing/test_platform.h"
#include "zuda/window/window.h"
#include "zuda/window/window_builder.h"
#include "zuda_gl/testing/gl_windows.h"
#include "zuda_gl/testing/golden.h"
#include "zuda_text/testing/test_fonts.h"

namespace zuda_gl {
namespace {

using geometry::px;
using zuda::style::Style;
using zuda::testing::StyledTestElement;

// A card: a pale page with a rounded, bordered panel holding a blue swatch
// and two lines of text.
struct Card {
  static constexpr std::string_view type_name = "zuda_gl::Card";

  // Everything the golden image depends on is fixed here: a change to any size, colour or string
  // below changes the pixels and calls for a new golden.
  StyledTestElement render(zuda::window::Window&, zuda::entity::Context<Card>&) {
    Style page;
    // Page, border and swatch share the hue 0.6 and differ only in saturation and lightness.
    page.background = color::Hsla{0.6f, 0.2f, 0.95f, 1.0f};
    page.padding = geometry::Edges<geometry::DefiniteLength>::all(px(12));
    Style panel;
    panel.display = zuda::style::Display::Flex;
    panel.flex_direction = zuda::style::FlexDirection::Column;
    // Set for both axes, but in a single column only the vertical gap separates the children.
    panel.gap = {px(6), px(6)};
    panel.padding = geometry::Edges<geometry::DefiniteLength>::all(px(10));
    panel.background = color::white();
    panel.border_widths = geometry::Edges<geometry::AbsoluteLength>::all(px(1));
    panel.border_color = color::Hsla{0.6f, 0.1f, 0.7f, 1.0f};
    panel.corner_radii = geometry::Corners<geometry::AbsoluteLength>::all(px(8));
    Style swatch;
    swatch.size = {px(48), px(12)};
    swatch.background = color::Hsla{0.6f, 0.8f, 0.5f, 1.0f};
    swatch.corner_radii = geometry::Corners<geometry::AbsoluteLength>::all(px(3));
    Style title;
    title.text.font_size = px(18);
    // With saturation 0 the hue has no effect: lightness 0.1 gives a near-black title, and 0.35
    // below a dark grey body.
    title.text.color = color::Hsla{0.0f, 0.0f, 0.1f, 1.0f};
    Style body;
    body.text.font_size = px(13);
    body.text.color = color::Hsla{0.0f, 0.0f, 0.35f, 1.0f};
    // The children are stacked in the order they are added: swatch, title, body.
    return StyledTestElement(page).child(StyledTestElement(panel)
                                             .child(StyledTestElement(swatch))
                                             .child(StyledTestElement(title).child("Lomira"))
                                             .child(StyledTestElement(body).child("Frames drawn offscreen")));
  }
};

TEST(WindowScreenshot, AWindowOfStyledBoxesAndTextMatchesItsGolden) {
  auto platform = std::make_shared<zuda::testing::TestPlatform>();
  // Renderers and text system are installed on the platform before the app opens its window, so
  // that the window is created with both in place.
  testing::use_gl_renderers(*platform);
  zuda_text::testing::use_linux_text_system(*platform);
  auto cell = zuda::app::AppManager::create(std::make_shared<zuda::asset::EmptyAssetManager>(), platform);
  // The mutable borrow of the app is a temporary that ends with this statement, so it is no longer
  // held when the frame is requested below. The handle is returned out of the callback to find the
  // platform's window again.
  const zuda::windowing::AnyWindowHandle handle = cell->borrow_mut()->update_app([](zuda::app::AppManager& manager) {
    return *manager.new_window(
        zuda::window::window_builder([](zuda::window::Window&, zuda::app::App&) { return Card{}; })
            .set_window_bounds(zuda::windowing::WindowBounds::windowed({{px(0), px(0)}, {px(220), px(110)}})));
  });
  zuda::testing::TestWindow& window = *platform->window(handle);
  // The test draws nothing itself: this request makes the window run its own frame cycle.
  window.simulate_request_frame();
  // Exactly one present means the image read next is that of the first frame; without one there
  // would be nothing to compare.
  ASSERT_EQ(window.presents(), 1);
  const auto image = testing::shown_image(window);
  // Stops here with the error's report, since the comparison dereferences the image.
  ASSERT_TRUE(image) << image.error().report();
  EXPECT_TRUE(testing::matches_golden(*image, kGoldens / "styled_window.png"));
}

}  // namespace
}  // namespace zuda_gl
