// The kit's tooltips as the window draws them: never over what their
// trigger opened, gone when another window comes to the front, and never
// past the window's edge.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "color/hsla.h"
#include "headless/menu/menu_item.h"
#include "headless/testing/popper.h"
#include "headless/tooltip/tooltip.h"
#include "lomira_ui/components/menu.h"
#include "lomira_ui/components/select.h"
#include "lomira_ui/components/tooltip.h"
#include "lomira_ui/xtheme/theme.h"
#include "quillet_ui/xtheme/theme.h"
#include "radix_themes/xtheme/theme.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/div.h"
#include "zuda/element/any_view.h"
#include "zuda/element/empty.h"
#include "zuda/scene/primitives.h"
#include "zuda/tooltip/active_tooltip.h"
#include "zuda/window/window.h"
#include "zuda/window/window_builder.h"

namespace lomira_ui::components::kit_tooltip_scene_tests {
namespace {

using namespace std::chrono_literals;
using geometry::Bounds;
using geometry::Pixels;
using zuda::app::App;
using zuda::entity::Entity;
using zuda::mouse::MouseButton;
using zuda::testing::box_at;
using zuda::window::Window;

// Past the rest a tooltip waits for, and a frame to draw it.
constexpr std::chrono::milliseconds kPastTooltipDelay = zuda::tooltip::kTooltipDelay + 50ms;

zuda::element::AnyView text_tooltip(std::string text, App& app) {
  return zuda::element::AnyView(headless::tooltip::text_tooltip_entity(xstd::SharedString(std::move(text)), app));
}

std::optional<Entity<MenuContent<headless::menu::MenuItem>>> one_item_menu(App& app) {
  auto menu = menu_content_entity<headless::menu::MenuItem>(app);
  menu.update(app, [&](auto& content, auto&) {
    content.add_menu_item_(headless::menu::menu_item().on_children(
        [](const headless::menu::MenuItemState&, Window&, App&) {
          std::vector<zuda::element::AnyElement> children;
          children.push_back(zuda::element::into_any_element(zuda::testing::sized_box(60, 20)));
          return children;
        }));
  });
  return menu;
}

// The kit's window with, at the top, a select whose trigger has the tooltip
// "Select model" and a row whose context menu opens from a right press,
// with the tooltip `row_tooltip`; the row sits at `row_x`.
struct TooltipWindow {
  std::string row_tooltip = "A conversation";
  float row_x = 100;
  headless::testing::PopperScenario scenario{
      [this](Window&, App&) {
        return box_at(0, 0, 800, 600)
            .child(box_at(100, 40, 200, 40)
                       .child(select_root("select")
                                  .set_popper_trigger(
                                      select_trigger_stateful("trigger").child("Pick").tooltip(
                                          [](Window&, App& app) { return text_tooltip("Select model", app); }))
                                  .on_popper_content([](Window&, App& app) {
                                    auto list = select_content_entity<SelectItem>(app);
                                    list.update(app, [](SelectContent<SelectItem>& content, auto&) {
                                      content.add_select_item_(select_item().on_children([](Window&, App&) {
                                        std::vector<zuda::element::AnyElement> children;
                                        children.push_back(
                                            zuda::element::into_any_element(zuda::testing::sized_box(60, 20)));
                                        return children;
                                      }));
                                    });
                                    return std::optional(list);
                                  })))
            .child(context_menu_root("context")
                       .set_popper_trigger(box_at(row_x, 300, 200, 30).stateful("row").tooltip(
                           [this](Window&, App& app) { return text_tooltip(row_tooltip, app); }))
                       .on_popper_content([](Window&, App& app) { return one_item_menu(app); }));
      },
      [](App& app) {
        app.set_global(radix_themes::xtheme::Theme());
        app.set_global(quillet_ui::xtheme::Theme());
        app.set_global(
            xtheme::Theme(xtheme::ThemeVariant::Radix, radix_themes::xtheme::Theme(), quillet_ui::xtheme::Theme()));
        tooltip::xinit::init(app);
      }};

  // Rests the pointer at (x, y) until a tooltip would show.
  void rest_at(float x, float y) {
    scenario.pointer().move_to(x, y);
    scenario.play(kPastTooltipDelay);
  }
  // A small move, as a hand on a mouse makes, then the time a tooltip takes.
  void jiggle(float x, float y) {
    scenario.pointer().move_to(x + 1, y + 1);
    scenario.play(kPastTooltipDelay);
  }
  // The tooltip drawn in the last frame: the chrome's quad, in its colour.
  std::vector<Bounds<Pixels>> drawn_tooltips() {
    return scenario.update([](Window& window, App& app) {
      const color::Hsla chrome = app.global<radix_themes::xtheme::Theme>().theme_polychromy().muted_color().scale.step(12);
      std::vector<Bounds<Pixels>> found;
      for (const zuda::scene::Quad& quad : window.rendered_frame().scene.quads()) {
        if (quad.fill.fill_type != zuda::scene::FillType::Solid || !(quad.fill.color == chrome)) continue;
        const float s = window.scale_factor();
        found.push_back({{geometry::px(quad.bounds.origin.x.value / s), geometry::px(quad.bounds.origin.y.value / s)},
                         {geometry::px(quad.bounds.size.width.value / s), geometry::px(quad.bounds.size.height.value / s)}});
      }
      return found;
    });
  }
};

// The tooltip describes the trigger; once the trigger has opened its list or
// menu, the tooltip would cover what the user now reads.
TEST(KitTooltipScene, ATriggerThatOpenedItsListOrMenuShowsNoTooltipUntilThePointerLeavesIt) {
  const struct {
    const char* what;
    float x, y;
    MouseButton button;
    bool rested_first;  // the tooltip was shown before the press
  } cases[] = {
      {"the select, its tooltip shown", 150, 60, MouseButton::Left, true},
      {"the select, its tooltip still to come", 150, 60, MouseButton::Left, false},
      {"a row's context menu, its tooltip shown", 150, 310, MouseButton::Right, true},
      {"a row's context menu, its tooltip still to come", 150, 310, MouseButton::Right, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TooltipWindow w;
    w.scenario.pointer().redraw();
    if (c.rested_first) {
      w.rest_at(c.x, c.y);
      ASSERT_EQ(w.drawn_tooltips().size(), 1u);
    } else {
      w.scenario.pointer().move_to(c.x, c.y);
      w.scenario.play(100ms);
    }
    w.scenario.open(c.x, c.y, c.button);
    ASSERT_EQ(w.scenario.popper_count(), 1u);
    // The hand holds still after the click, then moves a little.
    w.scenario.play(kPastTooltipDelay);
    EXPECT_TRUE(w.drawn_tooltips().empty());
    w.jiggle(c.x, c.y);
    EXPECT_TRUE(w.drawn_tooltips().empty());
    EXPECT_EQ(w.scenario.popper_count(), 1u);
  }
}

TEST(KitTooltipScene, AfterThePointerLeftThePressedTriggerItsTooltipShowsAgain) {
  TooltipWindow w;
  w.scenario.pointer().redraw();
  w.rest_at(150, 310);
  w.scenario.pointer().press(150, 310);
  w.scenario.pointer().release(150, 310);
  w.jiggle(150, 310);
  ASSERT_TRUE(w.drawn_tooltips().empty());
  w.scenario.pointer().move_to(600, 500);
  w.rest_at(150, 310);
  EXPECT_EQ(w.drawn_tooltips().size(), 1u);
}

// The new window is in front: the tooltip of the old one, where the pointer
// last was, would float over nothing the user points at.
TEST(KitTooltipScene, AnotherWindowOpeningTakesTheTooltipAway) {
  TooltipWindow w;
  w.scenario.pointer().redraw();
  w.rest_at(150, 310);
  ASSERT_EQ(w.drawn_tooltips().size(), 1u);
  w.scenario.update([](Window&, App& app) {
    app.new_window(zuda::window::window_builder([](Window& window, App&) {
      window.activate_window();  // as a window manager gives a new window the keyboard
      return zuda::element::Empty{};
    }));
  });
  w.scenario.settle();
  w.scenario.play(kPastTooltipDelay);
  EXPECT_FALSE(w.scenario.pointer().native().is_active());
  EXPECT_TRUE(w.drawn_tooltips().empty());
}

// A tooltip as long as a conversation's whole name, on a row at the
// window's right edge: on one line it would reach past the window.
TEST(KitTooltipScene, ALongTooltipWrapsWithinTheWindow) {
  const auto drawn_at_the_edge = [](std::string text) {
    TooltipWindow w;
    w.row_tooltip = std::move(text);
    w.row_x = 590;
    w.scenario.pointer().redraw();
    w.rest_at(700, 310);
    return w.drawn_tooltips();
  };
  const std::vector<Bounds<Pixels>> short_one = drawn_at_the_edge("A conversation");
  ASSERT_EQ(short_one.size(), 1u);
  std::string name;
  for (int word = 0; word < 40; ++word) name += "conversation ";
  const std::vector<Bounds<Pixels>> long_one = drawn_at_the_edge(name);
  ASSERT_EQ(long_one.size(), 1u);
  const Bounds<Pixels> tip = long_one[0];
  EXPECT_GE(tip.origin.x.value, 0.0f);
  EXPECT_LE(tip.origin.x.value + tip.size.width.value, 800.0f);
  EXPECT_GT(tip.size.height.value, 2 * short_one[0].size.height.value) << "on several lines";
}

}  // namespace
}  // namespace lomira_ui::components::kit_tooltip_scene_tests
