/*
 * Opens menus in a test window and drives them by pointer and keyboard, then compares the painted
 * quads, the focused index and a log of callbacks. MenuSetup holds the whole rig: its scenario
 * calls open_menu when the popper asks for content, and open_menu builds the items from the
 * setup's fields and subscribes to both dismissal events. Those fields therefore have to be set
 * before scenario.open. Tests that compare two menus make a second MenuSetup beside the fixture's
 * own. The last test checks the sizing functions without a window.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "../popper/popper_test_support.h"
#include "headless/menu/menu_content.h"
#include "headless/popper/popper_root.h"
#include "zuda/app/app_templates.h"
#include "zuda/subscription/subscription.h"

namespace headless::tests::menu_content_tests {
namespace {

using geometry::AbsoluteLength;
using geometry::px;
using menu::MenuItem;
using zuda::app::App;
using zuda::entity::Context;
using zuda::style::StyleRefinement;
using zuda::testing::box_at;
using zuda::window::Window;

using Content = menu::MenuContent<MenuItem>;

// Hues tell the painted parts apart: quads() finds a part by its hue alone, so two parts sharing
// one would be counted together.
constexpr float kRowHue = 0.3f;
constexpr float kFocusedHue = 0.5f;
constexpr float kPanelHue = 0.15f;
constexpr float kTopHue = 0.2f;
constexpr float kOwnDrawingHue = 0.8f;

StyleRefinement row_style(float hue) {
  StyleRefinement style;
  style.background = zuda::style::Background(shade(hue));
  style.size.width = geometry::Length(px(200));
  style.size.height = geometry::Length(px(20));
  return style;
}

// A menu opened from a trigger at (10, 10) and placed below it, with
// `rows` items of 200 × 20 px (item `disabled_ix` disabled). Each item's
// perform callback and the menu's two dismissal events are written to
// `log` as they happen.
struct MenuSetup {
  std::size_t rows = 3;
  std::optional<std::size_t> disabled_ix;
  std::function<void(Content&)> configure;  // after the items
  std::vector<std::string> log;
  std::optional<zuda::entity::Entity<Content>> menu;
  std::vector<zuda::subscription::Subscription> subscriptions;
  std::optional<zuda::focus::FocusHandle> page_stop;  // a tab stop behind the menu, when set

  // The callback holds this, so a MenuSetup must stay where it was built; a copy's callback would
  // still write to the first object. Coming last, the scenario is built after the fields it reads
  // and destroyed before them.
  testing::PopperScenario scenario{[this](Window&, App&) {
    popper::PopperAnchor anchor = popper::popper_anchor_trigger();
    anchor.trigger_corner = anchor.position_corner = geometry::Corner::BottomLeft;
    zuda::components::Div page = box_at(0, 0, 800, 600);
    if (page_stop) page = std::move(page).child(box_at(600, 500, 50, 20).focusable(*page_stop));
    return std::move(page)
        .child(popper::PopperRoot<Content>("menu")
                   .set_popper_anchor(anchor)
                   .set_popper_trigger(box_at(10, 10, 50, 20))
                   .on_popper_content([this](Window&, App& app) { return std::optional(open_menu(app)); }));
  }};

  zuda::entity::Entity<Content> open_menu(App& app) {
    menu = menu::menu_content_entity(app, menu::MenuContentState<MenuItem>::new_(app));
    // Both subscriptions are made before the entity is handed to the popper root, so the log
    // misses neither event, and they are kept in the setup rather than dropped at the end of this
    // call.
    subscriptions.push_back(app.on_notify_entity_event<zuda::event::DismissEvent>(
        *menu, [this](const zuda::event::DismissEvent&, App&) { log.push_back("dismiss"); }));
    subscriptions.push_back(app.on_notify_entity_event<zuda::event::DismissCompletedEvent>(
        *menu, [this](const zuda::event::DismissCompletedEvent&, App&) { log.push_back("completed"); }));
    menu->update(app, [&](Content& content, Context<Content>&) {
      StyleRefinement panel;
      panel.background = zuda::style::Background(shade(kPanelHue));
      content.set_style_(std::move(panel));
      for (std::size_t i = 0; i < rows; ++i) {
        StyleRefinement focused;
        focused.background = zuda::style::Background(shade(kFocusedHue));
        MenuItem item = menu::menu_item()
                            .set_style(row_style(kRowHue))
                            .set_focused_style(std::move(focused))
                            .on_perform([this, i](Window&, App&) { log.push_back("perform " + std::to_string(i)); });
        // An empty optional equals no index, so without disabled_ix all generated items stay
        // enabled.
        item.state_mut().disabled = disabled_ix == i;
        content.add_menu_item_(std::move(item));
      }
      // An empty std::function throws when called, hence the test. Running last lets a callback
      // replace the panel style or add items after the generated ones.
      if (configure) configure(content);
    });
    return *menu;
  }

  std::optional<std::size_t> focused_ix() {
    return scenario.update([&](Window&, App& app) { return menu->read(app).state()->borrow()->focused_ix; });
  }
  std::vector<DrawnQuad> quads(float hue) { return quads_of(scenario, shade(hue)); }
};

struct MenuFixture : ::testing::Test, MenuSetup {};

// Row 1 is disabled, so clicking it must leave the log empty. The click on row 2 then yields three
// entries in a fixed order, with the command before either dismissal event.
TEST_F(MenuFixture, AClickRunsTheCommandThenTheMenuClosesOneRenderLater) {
  disabled_ix = 1;
  scenario.open(20, 20);
  ASSERT_EQ(quads(kRowHue).size(), 3u);
  const geometry::Bounds<geometry::Pixels> disabled = quads(kRowHue).at(1).bounds;
  scenario.pointer().move_to(disabled.origin.x.value + 10, disabled.origin.y.value + 10);
  scenario.pointer().click(disabled.origin.x.value + 10, disabled.origin.y.value + 10);
  scenario.settle();
  EXPECT_TRUE(log.empty()) << "a disabled item ignores clicks";
  EXPECT_TRUE(quads(kFocusedHue).empty()) << "and shows no highlight under the pointer";
  // The index still follows the pointer onto a disabled item; what is withheld is the highlight
  // and the command.
  EXPECT_EQ(focused_ix(), 1u);

  // 30 px below the top of row 1 is 10 px into row 2, since rows are 20 px high.
  scenario.pointer().click(disabled.origin.x.value + 10, disabled.origin.y.value + 30);
  scenario.settle();
  EXPECT_EQ(log, (std::vector<std::string>{"perform 2", "dismiss", "completed"}));
  EXPECT_EQ(scenario.popper_count(), 0u);
  EXPECT_TRUE(quads(kRowHue).empty());
}

TEST_F(MenuFixture, EscapeAndTheArrowsActWhileThePanelHasTheFocus) {
  scenario.open(20, 20);
  // With nothing focused yet, up enters the list from the end: index 2 of 3 rows. Down then stays
  // there instead of returning to 0.
  scenario.pointer().key_down("up");
  scenario.settle();
  EXPECT_EQ(focused_ix(), 2u);
  ASSERT_EQ(quads(kFocusedHue).size(), 1u);
  scenario.pointer().key_down("down");
  scenario.settle();
  EXPECT_EQ(focused_ix(), 2u) << "no wrap";
  scenario.close_with_escape();
  // No perform entry appears although item 2 has the focus: Escape closes without running a
  // command.
  EXPECT_EQ(log, (std::vector<std::string>{"dismiss", "completed"}));
  EXPECT_EQ(scenario.popper_count(), 0u);
}

TEST_F(MenuFixture, TabKeepsTheFocusInTheOpenMenuSoEscapeStillClosesIt) {
  // Without a stop outside the menu, Tab would have nowhere else to go and an unchanged focus
  // would prove nothing. It is set before open, so that the page behind the open menu contains it.
  scenario.update([&](Window&, App& app) { page_stop = app.new_focus_handle().tab_stop(true); });
  scenario.open(20, 20);
  const std::optional<zuda::focus::FocusId> panel = scenario.focused();
  for (const char* key : {"tab", "shift-tab"}) {
    scenario.pointer().key_down(key);
    scenario.settle();
    EXPECT_EQ(scenario.focused(), panel) << key << " did not walk to the stop behind the menu";
  }
  scenario.close_with_escape();
  EXPECT_EQ(scenario.popper_count(), 0u);
}

TEST_F(MenuFixture, AnItemThatDrawsItselfDrawsOnlyWhatItReturns) {
  configure = [](Content& content) {
    MenuItem own = menu::menu_item()
                       .set_style(row_style(kRowHue))
                       .on_children([](const menu::MenuItemState&, Window&, App&) {
                         std::vector<zuda::element::AnyElement> children;
                         children.push_back(zuda::element::into_any_element(zuda::testing::sized_box(10, 10)));
                         return children;
                       })
                       .on_render([](const menu::MenuItemState&, Window&, App&) {
                         return zuda::testing::sized_box(200, 20).bg(shade(kOwnDrawingHue));
                       });
    content.add_menu_item_(std::move(own));
  };
  // With no generated rows, the self-drawn item is the sole possible source of a quad in the row
  // hue, so the empty check really tests that item's style.
  rows = 0;
  scenario.open(20, 20);
  ASSERT_EQ(quads(kOwnDrawingHue).size(), 1u);
  EXPECT_TRUE(quads(kRowHue).empty());
  const geometry::Bounds<geometry::Pixels> own = quads(kOwnDrawingHue).front().bounds;
  scenario.pointer().click(own.origin.x.value + 10, own.origin.y.value + 10);
  scenario.settle();
  EXPECT_EQ(scenario.popper_count(), 1u) << "no click listener: the menu stays open";
}

TEST_F(MenuFixture, ATopSectionNeedsItsBuilderAndThePanelStaysWithinThreeQuartersOfTheWindow) {
  // 40 rows of 20 px need 800 px, more than the 600 px window, so the panel is cut to 0.75 × 600 =
  // 450 px.
  rows = 40;
  configure = [](Content& content) {
    StyleRefinement top;
    top.background = zuda::style::Background(shade(kTopHue));
    // The height would make the section visible if a style were enough, so finding no quad shows
    // that the builder is what brings it in.
    top.size.height = geometry::Length(px(30));
    content.set_top_section_style_(std::move(top));
  };
  scenario.open(20, 20);
  EXPECT_TRUE(quads(kTopHue).empty()) << "a style alone draws nothing";
  ASSERT_EQ(quads(kPanelHue).size(), 1u);
  EXPECT_FLOAT_EQ(quads(kPanelHue).front().bounds.size.height.value, 450.0f);

  MenuSetup with_builder;
  with_builder.configure = [](Content& content) {
    StyleRefinement top;
    top.background = zuda::style::Background(shade(kTopHue));
    content.set_top_section_style_(std::move(top))
        .on_top_section_([](Window&, App&) { return zuda::testing::sized_box(200, 30); });
  };
  with_builder.scenario.open(20, 20);
  ASSERT_EQ(with_builder.quads(kTopHue).size(), 1u);
  EXPECT_LT(with_builder.quads(kTopHue).front().bounds.origin.y, with_builder.quads(kRowHue).front().bounds.origin.y);
}

TEST_F(MenuFixture, AStyleCallbackThatAddsAppliesOncePerFrame) {
  configure = [](Content& content) {
    content.on_style_([](StyleRefinement& style) {
      // An unset margin counts as 0, so one run gives 1 px. If results were written back into the
      // stored style, the 100 redraws would push the panel down by about 100 px.
      const float before = style.margin.top ? style.margin.top->number() : 0.0f;
      style.margin.top = geometry::Length(px(before + 1));
    });
  };
  MenuSetup plain;
  plain.scenario.open(20, 20);
  scenario.open(20, 20);
  for (int frame = 0; frame < 100; ++frame) scenario.pointer().redraw();
  EXPECT_FLOAT_EQ(quads(kPanelHue).front().bounds.origin.y.value,
                  plain.quads(kPanelHue).front().bounds.origin.y.value + 1);
}

TEST(MenuGeometry, RowsPanelAndTopSectionBySize) {
  const std::array<AbsoluteLength, 3> padding{px(8), px(12), px(16)};
  const std::array<AbsoluteLength, 3> heights{px(24), px(32), px(40)};
  const std::array<AbsoluteLength, 3> fonts{px(12), px(14), px(16)};
  const std::array<AbsoluteLength, 3> lines{px(16), px(20), px(24)};
  // Two spacings serve three sizes: size 0 takes 4 px, sizes 1 and 2 both take 8 px. The radii
  // likewise go 3, 4, 4, that is radii[2], then radii[3] twice.
  const std::array<AbsoluteLength, 2> spacing{px(4), px(8)};
  const std::array<AbsoluteLength, 4> radii{px(1), px(2), px(3), px(4)};
  struct Case {
    std::uint8_t size;
    float row_padding, row_height, font, line, panel_padding, panel_radius;
  };
  for (const Case& c : {Case{0, 8, 24, 12, 16, 4, 3}, Case{1, 12, 32, 14, 20, 8, 4}, Case{2, 16, 40, 16, 24, 8, 4}}) {
    SCOPED_TRACE(static_cast<int>(c.size));
    const menu::MenuSize size{c.size};
    const StyleRefinement row = menu::refine_menu_item_geometry({}, size, padding, heights, px(5));
    EXPECT_EQ(row.padding.left, geometry::DefiniteLength(px(c.row_padding)));
    EXPECT_EQ(row.padding.right, geometry::DefiniteLength(px(c.row_padding)));
    EXPECT_EQ(row.size.height, geometry::Length(px(c.row_height)));
    EXPECT_EQ(row.align_items, zuda::style::AlignItems::Center);
    const StyleRefinement text = menu::refine_menu_item_typography({}, size, fonts, lines);
    ASSERT_TRUE(text.text.has_value());
    EXPECT_EQ(text.text->font_size, AbsoluteLength(px(c.font)));
    EXPECT_EQ(text.text->line_height, geometry::DefiniteLength(px(c.line)));
    const StyleRefinement panel = menu::refine_menu_content_geometry({}, size, spacing, radii);
    EXPECT_EQ(panel.padding.top, geometry::DefiniteLength(px(c.panel_padding)));
    EXPECT_EQ(panel.corner_radii.bottom_left, AbsoluteLength(px(c.panel_radius)));
    const StyleRefinement top = menu::refine_menu_content_top_section_geometry({}, size, spacing);
    EXPECT_EQ(top.padding.bottom, geometry::DefiniteLength(px(c.panel_padding)));
    EXPECT_EQ(top.margin.bottom, geometry::Length(px(c.panel_padding)));
    // The negative side margins cancel the panel's padding, so the top section reaches the panel's
    // edges: with 8 px padding, -8 px on the left and right.
    EXPECT_EQ(top.margin.left, geometry::Length(px(-c.panel_padding)));
    EXPECT_EQ(top.margin.right, geometry::Length(px(-c.panel_padding)));
  }
}

}  // namespace
}  // namespace headless::tests::menu_content_tests
