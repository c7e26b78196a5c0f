// The radix look of menus and selects: panels and separators by size,
// items' rows, text, focused and disabled looks, the list skin's render,
// and the select trigger.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "color/hsla.h"
#include "geometry/absolute_length.h"
#include "geometry/definite_length.h"
#include "geometry/length.h"
#include "headless/button/button.h"
#include "headless/menu/menu_content.h"
#include "headless/select/select_content.h"
#include "headless/xinit/init.h"
#include "radix_themes/components/menu/menu_content.h"
#include "radix_themes/components/menu/xstyle.h"
#include "radix_themes/components/select/select_item.h"
#include "radix_themes/components/select/select_trigger.h"
#include "radix_themes/xtheme/theme.h"
#include "xsystem/xtheme/theme_mode.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/div.h"
#include "zuda/testing/pointer_scenario.h"
#include "zuda/window/window.h"

namespace radix_themes::components::menu::menu_skin_tests {
namespace {

using color::Hsla;
using geometry::px;
using xtheme::Theme;
using zuda::app::App;
using zuda::window::Window;

// Paddings, sizes and corner radii are three different length types in a style, so the same number
// of pixels needs three wrappers to be compared with them.
geometry::DefiniteLength definite(float pixels) { return geometry::DefiniteLength(geometry::AbsoluteLength(px(pixels))); }
geometry::Length length(float pixels) { return geometry::Length(geometry::AbsoluteLength(px(pixels))); }
geometry::AbsoluteLength absolute(float pixels) { return geometry::AbsoluteLength(px(pixels)); }
const xtheme::Color& gray(const Theme& theme) { return theme.theme_polychromy().muted_color(); }

// The same three sizes go through the menu's and the select's overload. The numbers are checked on
// the menu, and the select's panel is then compared with it as a whole.
TEST(RadixListPanels, PaddingAndCornersBySizeWithSize3AsSize2AndOneLookForMenuAndSelect) {
  const Theme theme;
  struct Case {
    std::uint8_t size;
    float padding;
    float radius;
  };
  for (const Case c : {Case{0, 4, 6}, Case{1, 8, 8}, Case{2, 8, 8}}) {
    // The size is a byte, which would be printed as a character in the trace without the cast.
    SCOPED_TRACE(static_cast<int>(c.size));
    const headless::skin::ListStyles menu = list_styles(MenuSize{c.size}, theme);
    const headless::skin::ListStyles select = list_styles(SelectSize{c.size}, theme);
    EXPECT_EQ(menu.panel.padding.left, definite(c.padding));
    EXPECT_EQ(menu.panel.padding.bottom, definite(c.padding));
    EXPECT_EQ(menu.panel.corner_radii.top_right, absolute(c.radius));
    EXPECT_EQ(menu.panel.background, zuda::style::Background(theme.theme_polychromy().color_panel_solid()));
    // The shadow is the theme's level 5 at each size, so it is not part of the table of cases.
    EXPECT_EQ(menu.panel.box_shadow, theme.theme_polychromy().shadow().level(5));
    EXPECT_EQ(select.panel, menu.panel);
    EXPECT_EQ(select.separator.background, menu.separator.background);
    EXPECT_EQ(menu.separator.background, zuda::style::Background(gray(theme).alpha_scale.step(6)));
    EXPECT_EQ(menu.top_section, select.top_section);
  }
}

// A select's separator starts where its labels start, past the slot for the check mark, while a
// menu's has equal margins on both sides.
TEST(RadixListSeparators, TheSelectsClearTheCheckSlotOnTheLeftAtEverySize) {
  const Theme theme;
  struct Case {
    std::uint8_t size;
    float menu_side;
    float select_left;
    float select_right;
  };
  // The select's left margin is written as side plus slot: 8 + 16 = 24 px at size 0, and 12 + 24 =
  // 36 px at sizes 1 and 2. The menu's side is not the select's right at each size: at size 1 they
  // are 8 and 12.
  for (const Case c : {Case{0, 8, 8 + 16, 8}, Case{1, 8, 12 + 24, 12}, Case{2, 12, 12 + 24, 12}}) {
    SCOPED_TRACE(static_cast<int>(c.size));
    const zuda::style::StyleRefinement menu = list_styles(MenuSize{c.size}, theme).separator;
    const zuda::style::StyleRefinement select = list_styles(SelectSize{c.size}, theme).separator;
    // The line is a box 1 px high with a background, not a border, so its vertical margins of 8 px
    // are its own.
    EXPECT_EQ(menu.size.height, length(1));
    EXPECT_EQ(menu.margin.top, length(8));
    EXPECT_EQ(menu.margin.left, length(c.menu_side));
    EXPECT_EQ(menu.margin.right, length(c.menu_side));
    EXPECT_EQ(select.margin.left, length(c.select_left));
    EXPECT_EQ(select.margin.right, length(c.select_right));
    EXPECT_EQ(select.margin.bottom, length(8));
  }
}

// Both kinds of row share a height at the same size and differ in their side paddings.
TEST(RadixItems, RowsBySizeWithTheSelectsCheckSlotSideAndTheirCorners) {
  const Theme theme;
  MenuItemState menu;
  SelectItemState select;
  menu.size = MenuSize{2};
  select.size = SelectSize{2};
  const zuda::style::StyleRefinement menu_row = MenuItemSkin().refine_menu_item_geometry({}, menu, theme);
  EXPECT_EQ(menu_row.size.height, length(40));
  EXPECT_EQ(menu_row.padding.left, definite(16));
  EXPECT_EQ(menu_row.padding.right, definite(16));
  EXPECT_EQ(menu_row.justify_content, zuda::style::AlignContent::Start);
  EXPECT_EQ(menu_row.align_items, zuda::style::AlignItems::Center);
  EXPECT_EQ(menu_row.corner_radii.top_left, absolute(4)) << "the theme's medium radius";

  const zuda::style::StyleRefinement select_row = SelectItemSkin().refine_select_item_geometry({}, select, theme);
  EXPECT_EQ(select_row.size.height, length(40));
  // The check slot takes up the left side of a select's row, so the padding there is zero. The
  // right side gets 32 px, twice the menu row's 16.
  EXPECT_EQ(select_row.padding.left, definite(0));
  EXPECT_EQ(select_row.padding.right, definite(32));

  // A size past the table, a radius and a scale of the item's own are set together. The theme is
  // left as it was, so what changes below comes from the item.
  menu.size = MenuSize{7};
  menu.radius = absolute(std::numeric_limits<float>::max());
  // This is an optional override: false asks for the compact scale, while leaving it unset lets
  // the theme decide.
  menu.spacing_override = false;
  const zuda::style::StyleRefinement compact = MenuItemSkin().refine_menu_item_geometry({}, menu, theme);
  // Read from the theme's compact table, not written out. Size 2 is 40 px on the full scale, so at
  // 0.825 this is 33 px.
  EXPECT_EQ(compact.size.height, geometry::Length(geometry::AbsoluteLength(theme.space_scale(false)[6])))
      << "sizes above 2 are size 2, on the item's own scale";
  EXPECT_EQ(compact.corner_radii.bottom_left, absolute(std::numeric_limits<float>::max()));

  // A default item state is used here, not the one changed above, so the text is 14 px on a 20 px
  // line although the row tested last was of a larger size.
  const zuda::style::StyleRefinement text = MenuItemSkin().refine_menu_item_typography({}, MenuItemState{}, theme);
  EXPECT_EQ(text.text->font_size, absolute(14));
  EXPECT_EQ(text.text->line_height, definite(20));
  EXPECT_EQ(text.text->color, gray(theme).alpha_scale.step(12));
}

// There are two looks, a solid one and a soft one. The test checks which variant number gets
// which, for menus and for selects.
TEST(RadixItems, FocusedLooksFollowTheVariantWithTheSelectsReversedAndDisabledIsGrayA8) {
  const Theme theme;
  const xtheme::ThemePolychromy& polychromy = theme.theme_polychromy();
  const xtheme::Color& indigo = polychromy.record(xtheme::AccentColor::Indigo);
  const std::uint8_t accent_role = 0;
  // With this byte in the colour's place the looks come out in indigo, the theme's own accent,
  // which is what the expectations below are taken from.
  const std::uint8_t no_colour = 26;
  struct Case {
    const char* name;
    bool solid;
    zuda::style::StyleRefinement background;
    zuda::style::StyleRefinement text;
  };
  // Generic over the variant's type: the menu's and the select's variants are distinct types, and
  // the type decides how the number is read. The same two functions are called for both.
  auto focused = [&](auto variant) {
    return Case{"", false, refine_menu_item_focused_polychromy({}, no_colour, accent_role, variant, polychromy),
                refine_menu_item_focused_typography({}, no_colour, accent_role, variant, polychromy)};
  };
  // The flag says whether the solid look is expected. Menu variant 0 and select variant 1 are
  // solid; menu variant 1 and select variants 0 and 2 are soft. Passing a bare number on from one
  // kind to the other would therefore swap the looks.
  const std::vector<std::pair<Case, bool>> cases = {
      {focused(MenuVariant{0}), true},  {focused(MenuVariant{1}), false}, {focused(SelectVariant{1}), true},
      {focused(SelectVariant{0}), false}, {focused(SelectVariant{2}), false},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& [look, solid] = cases[i];
    // Face and text change together: solid is step 9 of the opaque scale under the contrast
    // colour, soft is alpha step 4 under alpha step 11. Mixing the halves would put text on a face
    // it was not chosen for.
    EXPECT_EQ(look.background.background,
              zuda::style::Background(solid ? indigo.scale.step(9) : indigo.alpha_scale.step(4)));
    EXPECT_EQ(look.text.text->color, solid ? indigo.contrast : indigo.alpha_scale.step(11));
  }
  // The disabled text takes no colour or variant at all, so a disabled item looks the same in each
  // of them.
  EXPECT_EQ(refine_menu_item_disabled_typography({}, polychromy).text->color, gray(theme).alpha_scale.step(8));
}

// A window drawing a headless menu through its radix skin.
struct MenuSkinWindow {
  // Both entities are declared before the scenario because members are initialised in this order,
  // and the scenario's construction already draws and fills them in. Declared after it, they would
  // be reset to empty.
  std::optional<zuda::entity::Entity<headless::menu::MenuContent<headless::menu::MenuItem>>> menu;
  std::optional<zuda::entity::Entity<MenuContent<headless::menu::MenuItem>>> skin;
  // The builder captures this object's address, so the object has to stay where it was made.
  zuda::testing::PointerScenario scenario{
      std::make_shared<zuda::testing::TestPlatform>(),
      [this](Window&, App& app) {
        // The list and its skin are made in the first draw and kept, so later draws work on the
        // same entities and the test can change the list in between.
        if (!skin) {
          menu = headless::menu::menu_content_entity(app,
                                                     headless::menu::MenuContentState<headless::menu::MenuItem>::new_(app));
          // The skin gets a copy of the handle. The test keeps its own, to reach the headless list
          // directly.
          skin = menu_content_entity_from_entity(*menu, app);
        }
        return zuda::testing::box_at(0, 0, 400, 300).child(*skin);
      },
      zuda::testing::ScenarioRoot::WindowRoot, [](App& app) {
        headless::xinit::init(app);
        app.set_global(Theme());
      }};

  // Reads the panel style stored in the headless list, which is what the skin writes; this is not
  // what was finally drawn.
  zuda::style::StyleRefinement stored_panel() {
    return scenario.update([&](Window&, App& app) { return menu->read(app).state()->borrow()->style; });
  }
};

TEST(RadixListSkin, EachRenderWritesTheThemesStylesOverOthersAndTheListsCallbackStillApplies) {
  MenuSkinWindow w;
  // A colour that no style here is expected to use, so finding it in the frame proves that the
  // callback ran.
  const Hsla marker{0.8f, 1.0f, 0.5f, 1.0f};
  w.scenario.update([&](Window&, App& app) {
    w.menu->update(app, [&](auto& menu, auto&) {
      zuda::style::StyleRefinement foreign;
      foreign.background = zuda::style::Background(Hsla{0.1f, 1.0f, 0.5f, 1.0f});
      // Two ways to change the look are used together: a stored style, which the skin overwrites
      // at the next render, and a callback, which is applied to the style while drawing.
      menu.set_style_(std::move(foreign));
      menu.on_style_([marker](zuda::style::StyleRefinement& style) { style.background = zuda::style::Background(marker); });
    });
  });
  // The skin writes its styles when it renders, so nothing has been overwritten until this redraw.
  w.scenario.redraw();
  const Theme light;
  // The stored panel equals the theme's panel exactly, so the callback's marker colour did not end
  // up in it either. The marker is looked for in the drawn frame instead.
  EXPECT_EQ(w.stored_panel(), list_styles(MenuSize{}, light).panel) << "the foreign style is overwritten";
  const bool callback_drawn = w.scenario.update([&](Window& window, App&) {
    for (const zuda::scene::Quad& quad : window.rendered_frame().scene.quads()) {
      if (quad.fill.color == marker) return true;
    }
    return false;
  });
  EXPECT_TRUE(callback_drawn);

  // The mode is switched in the global theme alone and the list is not touched. The next render
  // has to pick it up.
  w.scenario.update([&](Window&, App& app) { app.global_mut<Theme>().set_theme_mode_(xsystem::xtheme::ThemeMode::Dark); });
  w.scenario.redraw();
  // A separate theme brought into dark mode by the same call supplies the expected values.
  Theme dark;
  dark.set_theme_mode_(xsystem::xtheme::ThemeMode::Dark);
  const zuda::style::StyleRefinement panel = w.stored_panel();
  EXPECT_EQ(panel.background, zuda::style::Background(dark.theme_polychromy().color_panel_solid()));
  EXPECT_EQ(panel.box_shadow, dark.theme_polychromy().shadow().level(5));
  // Makes sure that light and dark panels differ; if they were equal, the checks above would pass
  // with a stale style as well.
  EXPECT_NE(panel.background, list_styles(MenuSize{}, light).panel.background);
}

}  // namespace
}  // namespace radix_themes::components::menu::menu_skin_tests

namespace radix_themes::components::select::select_trigger_tests {
namespace {

using zuda::app::App;
using zuda::window::Window;

// Renders `trigger` in a window and answers the headless button's state.
template <typename F>
auto with_rendered_trigger(SelectTrigger trigger, F inspect) {
  // The window draws a plain box and serves to supply a window, an app and the theme global. The
  // trigger is rendered by hand below.
  zuda::testing::PointerScenario scenario(
      std::make_shared<zuda::testing::TestPlatform>(), [](Window&, App&) { return zuda::testing::sized_box(10, 10); },
      zuda::testing::ScenarioRoot::View, [](App& app) { app.set_global(xtheme::Theme()); });
  return scenario.update([&](Window& window, App& app) {
    // The button lives until the end of this callback, so the inspecting function has to return
    // values and not pointers or references into the state it is shown.
    headless::button::Button button = trigger.render(window, app);
    return inspect(button.state());
  });
}

TEST(RadixSelectTrigger, KeepsTheThemesScaleAndCutsItsLabelAreaBeforeTheChevron) {
  headless::select::SelectTriggerState state;
  // The button inside the trigger asks for the compact scale. The height checked below is 32 px
  // all the same, so the trigger does not pass this setting on.
  state.button.scaling = false;
  state.label = xstd::SharedString("A long label");
  const auto [height, children, truncates] =
      with_rendered_trigger(select_trigger_from_state(std::move(state)), [](const headless::button::ButtonState& b) {
        // The label area is the first child and has to be a div; the cast recovers its type from
        // the erased element so that its style can be read.
        const auto* label = (*b.children)[0].downcast<zuda::components::Div>();
        const std::optional<zuda::style::TextStyleRefinement>& text = (*label->interactivity().base_style).text;
        // Tests that some overflow handling is set for the label's text, not which kind. It sits
        // on the label area, so a long label is cut there and leaves the chevron its room.
        const bool cut = text && text->text_overflow.has_value();
        return std::tuple(b.style.size.height, b.children->size(), cut);
      });
  EXPECT_EQ(height, geometry::Length(geometry::AbsoluteLength(geometry::px(32)))) << "not the compact 26.4 px";
  EXPECT_EQ(children, 2u) << "the label area, then the chevron";
  EXPECT_TRUE(truncates);
}

}  // namespace
}  // namespace radix_themes::components::select::select_trigger_tests
