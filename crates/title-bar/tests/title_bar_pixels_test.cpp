// The window buttons of a self-drawn title bar through the offscreen
// renderer: close hovered, then pressed, over a white bar.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "color/hsla.h"
#include "color/rgba.h"
#include "tabler_icons/asset_manager.h"
#include "title_bar/title_bar.h"
#include "zuda/app/app.h"
#include "zuda/asset/asset_manager.h"
#include "zuda/testing/pointer_scenario.h"
#include "zuda/testing/test_platform.h"
#include "zuda/window/window.h"
#include "zuda/windowing/platform_style.h"
#include "zuda_gl/testing/gl_windows.h"
#include "zuda_gl/testing/golden.h"
#include "zuda_text/testing/test_fonts.h"

namespace title_bar {
namespace {

using zuda::app::App;
using zuda::window::Window;

// The tabler icons, the only assets the bar loads.
class TablerAssets final : public zuda::asset::AssetManager {
 public:
  // A path without an icon is reported as a successful result holding nothing, not as an error.
  xstd::Result<std::optional<zuda::asset::AssetBytes>> load(std::string_view path) const override {
    const auto asset = tabler_icons::AssetManager::get(path);
    if (!asset) return std::nullopt;
    return zuda::asset::AssetBytes(asset->data);
  }
  // Lists nothing whatever the path, as the icons here are loaded by their exact path.
  xstd::Result<std::vector<xstd::SharedString>> list(std::string_view) const override {
    return std::vector<xstd::SharedString>{};
  }
};

using Pixel = std::array<std::uint8_t, 4>;

// `wash` laid over opaque white.
Pixel over_white(color::Rgba wash) {
  // Blends one channel over white, whose channels are all 1: the wash counts by its alpha and the
  // white by the rest. A black wash with alpha 0.2 gives 0 × 0.2 + 0.8 = 0.8, which is 204 of 255;
  // an opaque wash comes out as its own colour.
  const auto channel = [&](float value) {
    return static_cast<std::uint8_t>(std::lround((value * wash.a + (1.0f - wash.a)) * 255.0f));
  };
  return {channel(wash.r), channel(wash.g), channel(wash.b), 255};
}

void expect_near(const Pixel& actual, const Pixel& expected, std::string_view what) {
  for (std::size_t i = 0; i < 4; ++i) {
    // Allows 2 levels either way per channel, room for rounding in the colour conversion and the
    // blending.
    EXPECT_NEAR(actual[i], expected[i], 2) << what << ", channel " << i;
  }
}

TEST(WindowButtonsPixels, CloseIsRedWhenHoveredAndTakesThePressedWash) {
  auto platform = std::make_shared<zuda::testing::TestPlatform>();
  // The text system and the renderer are put on the platform before the scenario is built on it.
  zuda_text::testing::use_linux_text_system(*platform);
  zuda_gl::testing::use_gl_renderers(*platform);
  zuda::testing::PointerScenario scenario(
      platform,
      [](Window&, App&) {
        // The opaque white backdrop gives the translucent pressed wash a known colour to blend
        // with, the one over_white assumes.
        return zuda::testing::box_at(0, 0, 800, 600)
            .bg(color::Hsla::from(color::rgb(255, 255, 255)))
            .child(title_bar().child("Title"));
      },
      zuda::testing::ScenarioRoot::View,
      [](App& app) { app.set_asset_manager(std::make_shared<TablerAssets>()); });
  // The style changes after the scenario has been set up, so it takes a redraw for the strip to
  // add its own buttons.
  scenario.native().set_platform_style(zuda::windowing::PlatformStyle::OwnControls);
  scenario.redraw();
  // Looks the button up by its element id; there are no bounds if it was not drawn, and the test
  // stops there.
  const auto close = scenario.element_bounds({"Close"});
  ASSERT_TRUE(close);
  // A corner of the button, away from its icon.
  const int x = static_cast<int>(close->origin.x.value) + 3;
  // The 10 px icon sits in the middle of a 35 × 34 cell, from about 12 to 22 px each way, so a
  // point 3 px in from the left and the top shows only background.
  const int y = 3;
  const std::filesystem::path out = zuda_gl::testing::image_output_dir("title-bar-pixels");

  // Moves to about the middle of the button; the redraw then paints the hovered style before the
  // image is taken.
  scenario.move_to(close->origin.x.value + 17, 17);
  scenario.redraw();
  const auto hovered = zuda_gl::testing::shown_image(scenario.native());
  ASSERT_TRUE(hovered) << hovered.error().report();
  ASSERT_TRUE(zuda_gl::testing::write_png_file(*hovered, out / "window_buttons_close_hovered.png"));
  // The hover colour is opaque, so it is expected as it stands, without blending.
  expect_near(hovered->pixel(x, y), {232, 17, 32, 255}, "hovered");

  scenario.press(close->origin.x.value + 17, 17);
  scenario.redraw();
  const auto pressed = zuda_gl::testing::shown_image(scenario.native());
  ASSERT_TRUE(pressed) << pressed.error().report();
  ASSERT_TRUE(zuda_gl::testing::write_png_file(*pressed, out / "window_buttons_close_pressed.png"));
  // The pointer is still over the button, so it is hovered as well as pressed. Expecting the wash
  // over white, not over red, shows that the pressed background replaces the hovered one.
  expect_near(pressed->pixel(x, y), over_white(color::rgba_hex(0x1F150019)), "pressed");
}

}  // namespace
}  // namespace title_bar
