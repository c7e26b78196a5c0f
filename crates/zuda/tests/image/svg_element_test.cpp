/*
 * Draws Icon and Svg elements in a real layout and checks their size, tint and behaviour when the
 * asset is absent. SvgFixture installs an asset manager holding one square icon, draws the element
 * under test as the first child of a box, and keeps the bounds it was given. The tests then
 * compare those bounds and the sprites of the rendered frame. Each case builds its own fixture, so
 * no frame or bounds carry over between cases.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "components/box_fixture.h"
#include "image/image_fixtures.h"
#include "xlog/testing/log_capture.h"
#include "zuda/components/svg.h"

namespace zuda::tests {
namespace {

using components::Div;
using components::Icon;
using components::Svg;
using geometry::Bounds;
using geometry::Pixels;
using geometry::px;
using window::Window;

constexpr std::string_view kSquareSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16"><rect width="16" height="16"/></svg>)";

// A 400 × 300 box in `font_size` text holding the picture; its bounds after a draw.
struct SvgFixture : BoxFixture {
  // Empty until a draw has prepainted the box's children, so tests assert it before reading the
  // size.
  std::optional<Bounds<Pixels>> drawn;

  SvgFixture() {
    update([](AppManager& manager) {
      manager.app().set_asset_manager(std::make_shared<image::testing::MapAssetManager>(
          std::map<std::string, image::testing::Bytes, std::less<>>{
              {"icons/square.svg", image::testing::bytes_of(kSquareSvg)}}));
    });
  }

  // Callers name Element explicitly, because it cannot be deduced from a lambda passed as a
  // std::function. The element comes from a factory, so each run of the draw callback gets a fresh
  // one.
  template <typename Element>
  void draw_picture(std::function<Element()> make, float font_size = 16) {
    draw([this, make = std::move(make), font_size](Window&, App&) {
      // Cleared first so that bounds from an earlier draw cannot pass for this one's.
      drawn.reset();
      Div box = sized_box(400, 300);
      style::TextStyleRefinement text;
      text.font_size = geometry::AbsoluteLength(px(font_size));
      box.style().text = text;
      // The picture is added first, which is why the first of the children's bounds is its own.
      // The red box after it gives the tests a quad that should paint whatever happens to the
      // picture.
      return std::move(box).child(make()).child(box_at(300, 200, 10, 10).bg(color::red()))
          .on_children_prepainted([this](std::span<const Bounds<Pixels>> bounds, Window&, App&) {
            if (!bounds.empty()) drawn = bounds.front();
          });
    });
  }
  std::vector<scene::MonochromeSprite> sprites() {
    // Copied into a vector so that the result does not refer to the window's scene after the
    // callback returns.
    return in_window([](Window& window, App&) {
      const auto painted = window.rendered_frame().scene.monochrome_sprites();
      return std::vector<scene::MonochromeSprite>(painted.begin(), painted.end());
    });
  }
};

// The automatic square applies only when neither side is set. Giving a width of 24 turns it off
// altogether, so the height is not filled in from the font size of 20 and comes out as 0.
TEST(Icon, IsSquaredToTheFontSizeUnlessGivenASide) {
  const struct {
    const char* label;
    float font_size;
    std::optional<float> width;
    geometry::Size<Pixels> expected;
  } cases[] = {
      {"in 14 px text", 14, std::nullopt, {px(14), px(14)}},
      {"in 20 px text", 20, std::nullopt, {px(20), px(20)}},
      {"24 px wide: no automatic size", 20, 24.0f, {px(24), px(0)}},
  };
  for (const auto& each : cases) {
    SvgFixture f;
    f.draw_picture<Icon>(
        [&] {
          Svg picture = components::svg().path("icons/square.svg");
          if (each.width) picture.style().size.width = geometry::Length(px(*each.width));
          return Icon(std::move(picture));
        },
        each.font_size);
    ASSERT_TRUE(f.drawn) << each.label;
    EXPECT_EQ(f.drawn->size, each.expected) << each.label;
  }
}

TEST(Svg, IsTintedWithTheTextColourElseBlack) {
  // A colour that differs from the black fallback, so the two cases cannot be confused.
  const color::Hsla accent = color::hsla_unit(0.6f, 0.8f, 0.5f, 1.0f);
  const struct {
    const char* label;
    std::optional<color::Hsla> text_color;
    color::Hsla expected;
  } cases[] = {
      {"its own text colour", accent, accent},
      {"no text colour anywhere", std::nullopt, color::black()},
  };
  for (const auto& each : cases) {
    SvgFixture f;
    f.draw_picture<Svg>([&] {
      Svg picture = components::svg().path("icons/square.svg");
      picture.style().size = {geometry::Length(px(16)), geometry::Length(px(16))};
      if (each.text_color) {
        style::TextStyleRefinement text;
        text.color = each.text_color;
        picture.style().text = text;
      }
      return picture;
    });
    const auto sprites = f.sprites();
    // Checked before the first sprite is indexed.
    ASSERT_EQ(sprites.size(), 1u) << each.label;
    EXPECT_EQ(sprites[0].color, each.expected) << each.label;
  }
}

TEST(Svg, AMissingAssetIsLoggedAndTheRestOfTheFramePaints) {
  const struct {
    const char* label;
    std::optional<std::string> path;
    // Only a path that finds nothing is reported; an element with no path paints nothing and logs
    // nothing.
    std::size_t errors;
  } cases[] = {
      {"a path naming no asset", "icons/missing.svg", 1},
      {"no path", std::nullopt, 0},
  };
  for (const auto& each : cases) {
    SvgFixture f;
    // Starts after the fixture is built and before the draw, so it counts the errors logged while
    // drawing and not those of the set-up.
    xlog::testing::LogCapture capture;
    f.draw_picture<Svg>([&] {
      Svg picture = components::svg();
      if (each.path) picture = std::move(picture).path(xstd::SharedString(*each.path));
      picture.style().size = {geometry::Length(px(16)), geometry::Length(px(16))};
      return picture;
    });
    EXPECT_EQ(capture.messages(xlog::Level::Error).size(), each.errors) << each.label;
    EXPECT_TRUE(f.sprites().empty()) << each.label;
    // The single quad is the red sibling, which shows that the frame went on after the failed
    // picture.
    EXPECT_EQ(f.quads().size(), 1u) << each.label << ": the box after it still paints";
    ASSERT_TRUE(f.drawn) << each.label;
    // Layout does not depend on the asset: the element keeps the 16 x 16 pixels its style asks
    // for.
    EXPECT_EQ(f.drawn->size, (geometry::Size<Pixels>{px(16), px(16)})) << each.label;
  }
}

}  // namespace
}  // namespace zuda::tests
