// The radix code block: its three styles by radius setting, colour and own
// style, its Copy button, and its state taken once by a render.

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "geometry/rems.h"
#include "radix_themes/xcode_block/code_block.h"
#include "radix_themes/xtheme/theme.h"
#include "syntax/syntax_manager.h"
#include "syntax/syntax_theme.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/clipboard/pasteboard.h"
#include "zuda/components/div.h"
#include "zuda/scene/scene.h"
#include "zuda/testing/pointer_scenario.h"
#include "zuda/testing/test_platform.h"
#include "zuda/window/window.h"

namespace radix_themes::xcode_block {
namespace {

using geometry::px;
using xtheme::ColorVariant;
using xtheme::Radius;
using xtheme::Theme;
using zuda::style::StyleRefinement;

geometry::AbsoluteLength px_length(float pixels) { return geometry::AbsoluteLength(px(pixels)); }

// Builds the styles from a bare state and a default theme, with no window. The look and the
// block's own style are moved into the places where the block keeps them.
CodeBlockStyles styles_with(CodeBlockLook look, StyleRefinement own = {}) {
  CodeBlockState state;
  state.code_block.style = std::move(own);
  state.look = std::move(look);
  return code_block_styles(state, Theme());
}

// One radius goes to three parts that have to agree: the outer block takes it on four corners, the
// header on its top two and the body on its bottom two. With medium, for example, each of these is
// 6 px.
TEST(CodeBlockStyles, TheRadiusSettingRoundsTheBlockTheHeadersTopAndTheBodysBottom) {
  const struct {
    Radius radius;
    float expected;
  } cases[] = {
      {Radius::none(), 0},
      {Radius::small(), 4.5f},
      {Radius::medium(), 6},
      {Radius::large(), 9},
      {Radius::full(), std::numeric_limits<float>::max()},
      {Radius::custom(px(3)), 3},
  };
  for (const auto& each : cases) {
    // The text settings are spelled out as empty, so that the radius is the single thing that
    // varies between the cases.
    const CodeBlockStyles styles = styles_with({.radius = each.radius, .text_settings = {}});
    const geometry::AbsoluteLength r = px_length(each.expected);
    const auto& block = styles.block.corner_radii;
    EXPECT_TRUE(block.top_left == r && block.top_right == r && block.bottom_right == r && block.bottom_left == r)
        << each.expected;
    const auto& header = styles.header.corner_radii;
    EXPECT_TRUE(header.top_left == r && header.top_right == r) << each.expected;
    // The inner corners are left unset and not set to zero. The header and the body meet there
    // with a straight edge, while the outer corners follow the block's border.
    EXPECT_FALSE(header.bottom_left.has_value() || header.bottom_right.has_value()) << each.expected;
    const auto& body = styles.body.corner_radii;
    EXPECT_TRUE(body.bottom_left == r && body.bottom_right == r) << each.expected;
    EXPECT_FALSE(body.top_left.has_value() || body.top_right.has_value()) << each.expected;
  }
}

TEST(CodeBlockStyles, BordersPaddingsBackgroundAndText) {
  const Theme theme;
  // A reference into the theme declared above, which has to stay alive for the whole test.
  const auto& gray_a = theme.theme_polychromy().color_scale(ColorVariant::Gray).alpha_scale;
  const CodeBlockStyles styles = styles_with({});
  // The size is in rems, so it follows the root font size: at a root of 16 px it comes to 14 px.
  const geometry::AbsoluteLength code_size(geometry::rems(0.875f));

  EXPECT_EQ(styles.block.border_color, gray_a.step(5));
  EXPECT_EQ(styles.block.border_widths.left, px_length(1));
  EXPECT_EQ(styles.block.border_widths.bottom, px_length(1));
  EXPECT_EQ(styles.block.text->font_size, code_size);
  EXPECT_EQ(styles.block.text->color, std::nullopt) << "without a colour the text keeps the inherited one";
  EXPECT_EQ(styles.block.overflow.x, xlayout::Overflow::Hidden);

  // The header and the body share paddings and text size, so a line of code starts at the same
  // left edge as the header's content.
  for (const StyleRefinement* part : {&styles.header, &styles.body}) {
    EXPECT_EQ(part->padding.top, geometry::DefiniteLength(px_length(8)));
    EXPECT_EQ(part->padding.bottom, geometry::DefiniteLength(px_length(8)));
    EXPECT_EQ(part->padding.left, geometry::DefiniteLength(px_length(16)));
    EXPECT_EQ(part->padding.right, geometry::DefiniteLength(px_length(16)));
    EXPECT_EQ(part->text->font_size, code_size);
  }
  EXPECT_EQ(styles.header.border_widths.bottom, px_length(1));
  // The header draws just the line towards the body. A top border of its own would double the one
  // that the block already draws around everything.
  EXPECT_EQ(styles.header.border_widths.top, std::nullopt);
  EXPECT_EQ(styles.header.border_color, gray_a.step(5));
  // The body is tinted from the accent role although the borders are gray, so it changes with the
  // theme's accent.
  EXPECT_EQ(styles.body.background,
            zuda::style::Background(theme.theme_polychromy().color_scale(ColorVariant::Accent).alpha_scale.step(2)));
  EXPECT_EQ(styles.body.text->white_space, zuda::style::WhiteSpace::Normal);
}

TEST(CodeBlockStyles, AColourTintsTheTextAndTheOwnStyleComesLastKeepingTheFontSize) {
  CodeBlockLook look;
  look.text_settings.color = xtheme::AccentColor::Jade;
  // The own style sets wrapping and a bottom margin but no font size. That makes it possible to
  // see both halves of the rule: what it names wins, and what it leaves out stays.
  StyleRefinement own = StyleRefinement().whitespace_nowrap().mb_4();
  const CodeBlockStyles styles = styles_with(std::move(look), std::move(own));
  EXPECT_EQ(styles.block.text->color,
            Theme().theme_polychromy().record(xtheme::AccentColor::Jade).alpha_scale.step(11));
  EXPECT_EQ(styles.block.text->white_space, zuda::style::WhiteSpace::Nowrap);
  EXPECT_EQ(styles.block.text->font_size, geometry::AbsoluteLength(geometry::rems(0.875f)));
  // The margin helper's step 4 is 1 rem. The block's styles have to carry it through unchanged.
  EXPECT_EQ(styles.block.margin.bottom, geometry::Length(geometry::rems(1.0f)));
}

// Both globals are in place before a block is drawn: the theme gives the look and the syntax
// manager the highlighting. The window tests hand this function to the scenario as its setup.
void set_code_block_globals(zuda::App& app) {
  app.set_global(Theme());
  app.set_global(syntax::SyntaxManager::make(syntax::light_syntax_theme()));
}

// A window showing one code block of `code`.
zuda::testing::PointerScenario code_block_scenario(std::string code) {
  // The text is captured by value, because the builder runs again at later draws, when this
  // function and its parameter are gone.
  return zuda::testing::PointerScenario(
      std::make_shared<zuda::testing::TestPlatform>(),
      [code](zuda::window::Window&, zuda::App&) {
        return zuda::testing::sized_box(600, 400).child(code_block().set_text(code));
      },
      zuda::testing::ScenarioRoot::View, set_code_block_globals);
}

TEST(CodeBlockCopy, AClickPutsTheBlocksTextOnTheClipboardAsPlainText) {
  for (const std::string code : {"fn main() {\n    println!(\"hi\");\n}\n", ""}) {
    // Each text gets its own scenario and so its own platform. A copy left on the clipboard by the
    // previous pass cannot make this one succeed.
    zuda::testing::PointerScenario scenario = code_block_scenario(code);
    scenario.click_element({"Copy"});
    const std::optional<zuda::clipboard::ClipboardItem> copied =
        zuda::clipboard::read_pasteboard(scenario.platform().pasteboard());
    // Reading the pasteboard gives an optional, which is dereferenced next, so a missing item has
    // to stop the test here.
    ASSERT_TRUE(copied) << "copying \"" << code << "\"";
    // The whole item is compared, not just its text, so the copied code must arrive as one plain
    // string and keep its line breaks and quotes.
    EXPECT_EQ(*copied, zuda::clipboard::ClipboardItem::new_string(code));
  }
}

TEST(CodeBlockCopy, HoveringShowsThePointingHandOverTheButtonsHoverLook) {
  const Theme theme;
  const auto& gray_a = theme.theme_polychromy().color_scale(ColorVariant::Gray).alpha_scale;
  const auto painted = [](zuda::testing::PointerScenario& scenario, color::Hsla fill) {
    return scenario.update([fill](zuda::window::Window& window, zuda::App&) {
      return std::ranges::any_of(window.rendered_frame().scene.quads(),
                                 [fill](const zuda::scene::Quad& quad) { return quad.fill.color == fill; });
    });
  };
  zuda::testing::PointerScenario scenario = code_block_scenario("x");
  // These two checks set the baseline: the resting face is drawn and the hover face is not.
  // Without them the last check could pass on a colour that was there all along.
  EXPECT_TRUE(painted(scenario, gray_a.step(9)));
  EXPECT_FALSE(painted(scenario, gray_a.step(10)));

  scenario.hover_element({"Copy"});
  // The platform records the cursor styles it is given. The list must not be empty before its last
  // entry, the latest cursor, is read.
  ASSERT_FALSE(scenario.platform().cursor_styles().empty());
  EXPECT_EQ(scenario.platform().cursor_styles().back(), zuda::style::CursorStyle::PointingHand);
  // The block adds its own hover cursor to a button that already has a hover look. Step 10 still
  // being painted shows that the cursor was added to that look and did not replace it.
  EXPECT_TRUE(painted(scenario, gray_a.step(10))) << "the radix hover face stays";
}

TEST(CodeBlockDeathTest, ItsStateIsTakenByTheRender) {
  const auto draw = [](auto&& after_render) {
    // The scenario itself draws an empty div. The block is made and rendered by hand in the update
    // below, which is also where the globals are installed, so its failure comes from the chosen
    // call and not from the first draw.
    zuda::testing::PointerScenario scenario([](zuda::window::Window&, zuda::App&) { return zuda::components::div(); });
    scenario.update([&](zuda::window::Window& window, zuda::App& app) {
      app.set_global(Theme());
      app.set_global(syntax::SyntaxManager::make(syntax::light_syntax_theme()));
      CodeBlock block = code_block().set_text("x");
      (void)block.render(window, app);
      // The callback gets the block after its render, when its state has been taken. Each case
      // below passes in the one call that must then fail.
      after_render(block, window, app);
      return 0;
    });
  };
  // A second render wants to take the state again and finds none.
  EXPECT_DEATH(draw([](CodeBlock& block, zuda::window::Window& window, zuda::App& app) {
                 (void)block.render(window, app);
               }),
               "take, backtrace=");
  // A setter fails as well, but with another message, since it asks for mutable access to the
  // state and does not take it. The window and the app are of no use here, so the lambda swallows
  // them.
  EXPECT_DEATH(draw([](CodeBlock& block, auto&&...) { (void)std::move(block).set_text("y"); }),
               "deref mut, backtrace=");
}

}  // namespace
}  // namespace radix_themes::xcode_block
