// The kit select and menus end to end on the headless platform: where a
// list opens, its check marks, its keys, its dismissal chain, the context
// menu's right press, and the stops of the menu under the quillet skin.

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "color/hsla.h"
#include "headless/menu/menu_item.h"
#include "headless/testing/popper.h"
#include "lomira_ui/components/menu.h"
#include "lomira_ui/components/select.h"
#include "lomira_ui/xtheme/theme.h"
#include "quillet_ui/xtheme/theme.h"
#include "radix_icon_assets.h"
#include "radix_themes/xtheme/theme.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/div.h"
#include "zuda/event/dismiss.h"
#include "zuda/focus/focus_handle.h"
#include "zuda/testing/pointer_scenario.h"
#include "zuda/window/window.h"

namespace lomira_ui::components::kit_select_tests {
namespace {

using geometry::Bounds;
using geometry::Pixels;
using zuda::app::App;
using zuda::entity::Entity;
using zuda::event::DismissCompletedEvent;
using zuda::event::DismissEvent;
using zuda::mouse::MouseButton;
using zuda::testing::box_at;
using zuda::window::Window;

// A colour chosen to be matched exactly: the tests pick the item labels out of the drawn scene by
// comparing fills with it.
const color::Hsla kLabel{0.3f, 1.0f, 0.5f, 1.0f};

// Serves as the setup callback of the scenarios here. The two skins' themes are stored both on
// their own and inside the kit theme; one test reads the quillet theme from its own global.
void set_themes(App& app, xtheme::ThemeVariant variant) {
  app.set_asset_manager(std::make_shared<testing::RadixIconAssets>());  // the check marks draw
  app.set_global(radix_themes::xtheme::Theme());
  app.set_global(quillet_ui::xtheme::Theme());
  app.set_global(xtheme::Theme(variant, radix_themes::xtheme::Theme(), quillet_ui::xtheme::Theme()));
}

float right(const Bounds<Pixels>& b) { return b.origin.x.value + b.size.width.value; }
float bottom(const Bounds<Pixels>& b) { return b.origin.y.value + b.size.height.value; }
// All four edges count as inside, so a point on the border shared by two rows belongs to both.
// Callers use a centre, or a point moved 1 px inwards.
bool contains(const Bounds<Pixels>& b, float x, float y) {
  return x >= b.origin.x.value && x <= right(b) && y >= b.origin.y.value && y <= bottom(b);
}

// A select root whose trigger stands at (100, 300), 200 wide, focusable
// when `trigger_focus` is set; each opening builds a new list of
// `item_count` items (item 1 disabled, item `chosen` chosen), each item a
// 60 × 20 label box, performing into `performed`.
struct SelectWindow {
  // This and `chosen` are read when a list opens, so a test sets them before pressing; a change
  // made later shows only in the next opening.
  std::size_t item_count = 3;
  std::size_t chosen = 2;
  std::optional<zuda::focus::FocusHandle> trigger_focus;
  // The list of the latest opening, replaced by the next one. It is empty until the first opening,
  // and `focused_ix` dereferences it without a check. The handle keeps the list readable after its
  // popper has closed.
  std::optional<Entity<SelectContent<SelectItem>>> list;
  // Indices in the order performed, added up over all openings of this window.
  std::vector<std::size_t> performed;
  // Declared after the fields its view uses, so they are initialised before it and outlive it.
  headless::testing::PopperScenario scenario;

  explicit SelectWindow(xtheme::ThemeVariant variant = xtheme::ThemeVariant::Radix)
      : scenario([this](Window&, App&) { return window_box(); }, [variant](App& app) { set_themes(app, variant); }) {}

  // Builds the whole view anew for each frame, while a list is made only in the opening callback.
  // That is why a `trigger_focus` set between two frames takes effect at the next draw.
  zuda::components::Div window_box() {
    SelectTrigger trigger = select_trigger_stateful("trigger").child("Pick");
    // The builder consumes the trigger and hands back a changed one, so the result has to be
    // assigned again.
    if (trigger_focus) trigger = std::move(trigger).focusable(*trigger_focus);
    return box_at(0, 0, 800, 600)
        .child(box_at(100, 300, 200, 40)
                   .child(select_root("select")
                              .set_popper_trigger(std::move(trigger))
                              .on_popper_content([this](Window&, App& app) {
                                // Assigned first and filled afterwards, so that the update below
                                // works on the new list and not on the previous opening's.
                                list = select_content_entity<SelectItem>(app);
                                list->update(app, [&](SelectContent<SelectItem>& content, auto&) {
                                  for (std::size_t i = 0; i < item_count; ++i) {
                                    // The update's lambda may capture by reference because it runs
                                    // at once. The item's callback runs long after this loop has
                                    // ended, so it takes `this` and its own copy of `i`.
                                    SelectItem item =
                                        select_item()
                                            .on_perform([this, i](Window&, App&) { performed.push_back(i); })
                                            .on_children([](Window&, App&) {
                                              std::vector<zuda::element::AnyElement> children;
                                              children.push_back(zuda::element::into_any_element(
                                                  zuda::testing::sized_box(60, 20).bg(kLabel)));
                                              return children;
                                            });
                                    // Item 1 is disabled whatever the list's length, so the other
                                    // indices are the ones the highlight can rest on.
                                    item.state_mut().disabled = i == 1;
                                    content.add_select_item_(std::move(item));
                                  }
                                  // Set on the state that the list shares with its headless part,
                                  // and counted in the order the items were added. The tests read
                                  // `focused_ix` from this same state.
                                  content.state()->borrow_mut()->selected_ix = chosen;
                                });
                                return list;
                              })));
  }

  Bounds<Pixels> bounds(zuda::testing::IdPath ids) {
    std::optional<Bounds<Pixels>> found = scenario.pointer().element_bounds(ids);
    // An element that is not in the frame gives a zero box at the origin and no failure, so a test
    // that depends on one being there has to check its size first.
    return found.value_or(Bounds<Pixels>{});
  }
  void open() {
    // Needs a frame that already holds the trigger, which is why the tests redraw first. With no
    // trigger found, the press would go to (10, 10), outside it.
    const Bounds<Pixels> trigger = bounds({"trigger"});
    scenario.open(trigger.origin.x.value + 10, trigger.origin.y.value + 10);
  }
  std::optional<std::size_t> focused_ix() {
    // Empty while nothing is highlighted, which is a different answer from index 0.
    return scenario.update([&](Window&, App& app) { return list->read(app).state()->borrow()->focused_ix; });
  }
};

TEST(KitSelect, OpensAboveItsTriggerWithTheChosenItemsCheckAndLabelsInLine) {
  SelectWindow w;
  w.scenario.pointer().redraw();
  const Bounds<Pixels> trigger = w.bounds({"trigger"});
  // Guards the comparisons below: a missing trigger would give a zero box.
  ASSERT_GT(trigger.size.width.value, 0.0f);
  w.open();
  ASSERT_EQ(w.scenario.popper_count(), 1u);

  const Bounds<Pixels> panel = w.bounds({"SelectContent"});
  EXPECT_FLOAT_EQ(panel.origin.x.value, trigger.origin.x.value) << "left edges aligned";
  EXPECT_FLOAT_EQ(bottom(panel), trigger.origin.y.value - 5.0f) << "5 px above the trigger";

  std::vector<Bounds<Pixels>> rows;
  for (std::size_t i = 0; i < 3; ++i) rows.push_back(w.bounds({"SelectEntries", i}));
  // Plain numbers are copied out of the scene, so the checks do not hold on to the window's frame
  // after the update.
  struct Drawn {
    std::vector<float> label_x;
    std::vector<std::pair<float, float>> sprite_centres;
  };
  const Drawn drawn = w.scenario.update([&](Window& window, App&) {
    Drawn out;
    // Labels are recognised by their fill alone, since a quad does not say which item it came
    // from.
    for (const zuda::scene::Quad& quad : window.rendered_frame().scene.quads()) {
      if (quad.fill.color == kLabel) out.label_x.push_back(quad.bounds.origin.x.value);
    }
    // Takes all the single-colour sprites of the window, not just the check marks; the rows they
    // fall into sort them out below.
    for (const zuda::scene::MonochromeSprite& sprite : window.rendered_frame().scene.monochrome_sprites()) {
      out.sprite_centres.emplace_back(sprite.bounds.origin.x.value + sprite.bounds.size.width.value / 2,
                                      sprite.bounds.origin.y.value + sprite.bounds.size.height.value / 2);
    }
    return out;
  });
  // Three matches, so no label was lost and nothing else in the window shares the colour.
  ASSERT_EQ(drawn.label_x.size(), 3u);
  // The labels of items 0 and 1 start 24 px in as well, although they have no check, so the slot
  // is kept free whether or not it is filled.
  for (float x : drawn.label_x) EXPECT_FLOAT_EQ(x, rows[0].origin.x.value + 24.0f) << "every label behind a 24 px slot";

  std::vector<int> checks_per_row(3, 0);
  for (auto [x, y] : drawn.sprite_centres) {
    // A sprite whose centre lies outside the three rows adds nothing, so icons elsewhere do not
    // disturb the counts.
    for (std::size_t i = 0; i < 3; ++i) checks_per_row[i] += contains(rows[i], x, y) ? 1 : 0;
  }
  EXPECT_EQ(checks_per_row, (std::vector<int>{0, 0, 1})) << "only the chosen item shows the check";
}

TEST(KitSelect, DownSkipsTheDisabledItemEscapeClosesWithoutPerformingAndAClickPerformsAndCloses) {
  SelectWindow w;
  w.scenario.pointer().redraw();
  w.open();
  // A list opened by the pointer has no highlight, so the first Down goes to item 0 and the second
  // passes over item 1 to item 2.
  w.scenario.pointer().key_down("down");
  w.scenario.settle();
  EXPECT_EQ(w.focused_ix(), 0u);
  w.scenario.pointer().key_down("down");
  w.scenario.settle();
  EXPECT_EQ(w.focused_ix(), 2u) << "item 1 is disabled";
  // Escape is pressed with item 2 highlighted, so the empty record below shows that a highlight
  // alone performs nothing.
  w.scenario.close_with_escape();
  EXPECT_EQ(w.scenario.popper_count(), 0u);
  EXPECT_TRUE(w.performed.empty());

  // This opening builds a second list, and `w.list` now refers to that one.
  w.open();
  ASSERT_EQ(w.scenario.popper_count(), 1u);
  const Bounds<Pixels> row = w.bounds({"SelectEntries", 0});
  // The bounds are taken from the open list; the point is 30 px into the row and halfway down it.
  w.scenario.pointer().click(row.origin.x.value + 30, row.origin.y.value + row.size.height.value / 2);
  w.scenario.settle();
  // The popper goes away when the exit has played, so the count is read after that.
  w.scenario.play(headless::testing::kPastAnimations);
  EXPECT_EQ(w.performed, (std::vector<std::size_t>{0}));
  EXPECT_EQ(w.scenario.popper_count(), 0u);
}

// Opened by the keys of its focused trigger, the list starts on the current
// choice and Down goes on from there; a disabled choice is not highlighted.
// (Opened by the pointer, it starts with nothing: the test above.)
TEST(KitSelect, AListOpenedFromTheKeyboardStartsOnTheChoiceAndDownGoesOnFromIt) {
  // An empty optional stands for no highlight. `opened` is the state right after the opening key,
  // `after_down` the one after a further Down.
  struct Case {
    const char* name;
    const char* key;
    std::size_t chosen;
    std::optional<std::size_t> opened;
    std::optional<std::size_t> after_down;
  };
  // The lists here have items 0 to 3 with item 1 disabled, so the highlight can rest on 0, 2 and
  // 3. Down from 0 therefore gives 2, from 2 gives 3, and from 3 it stays, with no wrapping to the
  // start.
  const std::vector<Case> cases = {
      {"enter: on the choice", "enter", 2, 2u, 3u},
      {"down opens on the choice, not past it", "down", 2, 2u, 3u},
      {"space, the first item chosen: down skips the disabled one", "space", 0, 0u, 2u},
      {"the last item chosen: down stays", "enter", 3, 3u, 3u},
      {"a disabled choice: nothing, then down to the first", "enter", 1, std::nullopt, 0u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SelectWindow w;
    w.item_count = 4;
    w.chosen = c.chosen;
    // The order matters: the handle is made first, the redraw puts it on the trigger, and then the
    // window focuses it. Without the redraw the focus would go to a handle that no drawn element
    // carries yet.
    w.trigger_focus.emplace(w.scenario.update([](Window&, App& app) { return app.new_focus_handle(); }));
    w.scenario.pointer().redraw();
    w.scenario.update([&](Window& window, App&) { window.focus(*w.trigger_focus); });
    w.scenario.settle();

    // Down is also one of the opening keys. In that case the press that opens the list must not
    // move the highlight as well, so it still starts on 2 and not on 3.
    w.scenario.pointer().key_down(c.key);
    w.scenario.settle();
    ASSERT_EQ(w.scenario.popper_count(), 1u);
    EXPECT_EQ(w.focused_ix(), c.opened);
    w.scenario.pointer().key_down("down");
    w.scenario.settle();
    EXPECT_EQ(w.focused_ix(), c.after_down);
    EXPECT_TRUE(w.performed.empty()) << "opening chooses nothing";
  }
}

TEST(KitSelect, EnterPerformsTheHighlightedItemAndClosesOrDoesNothingWithoutOne) {
  SelectWindow w;
  w.scenario.pointer().redraw();
  w.open();
  // Opened by the pointer, so there is nothing for Enter to act on and the list must stay open.
  w.scenario.pointer().key_down("enter");
  w.scenario.settle();
  EXPECT_EQ(w.scenario.popper_count(), 1u) << "nothing highlighted: nothing chosen";
  // The keys are sent without settling in between: the highlight goes to 0, then past the disabled
  // item to 2, and Enter acts on where the second Down left it.
  w.scenario.pointer().key_down("down");
  w.scenario.pointer().key_down("down");
  w.scenario.pointer().key_down("enter");
  w.scenario.settle();
  w.scenario.play(headless::testing::kPastAnimations);
  // A record of one entry also shows that the first Enter performed nothing.
  EXPECT_EQ(w.performed, (std::vector<std::size_t>{2}));
  EXPECT_EQ(w.scenario.popper_count(), 0u);
  EXPECT_EQ(w.scenario.update([&](Window&, App& app) { return w.list->read(app).state()->borrow()->selected_ix; }), 2u);
}

TEST(KitSelect, AListTallerThanTheWindowStopsAtThreeQuartersOfItAndStaysInside) {
  SelectWindow w;
  // With labels 20 px high, 40 items need at least 800 px, more than the window's 600.
  w.item_count = 40;
  w.scenario.pointer().redraw();
  w.open();
  const Bounds<Pixels> panel = w.bounds({"SelectContent"});
  // Three quarters of the window's height: 600 × 0.75 = 450.
  EXPECT_LE(panel.size.height.value, 450.0f);
  // The panel keeps at least 8 px from the top edge of the window.
  EXPECT_GE(panel.origin.y.value, 8.0f);
}

TEST(KitSelect, ADismissOnTheKitListReachesEachLinkOnceAndTheRootClosesOnTheKitListsCompletion) {
  SelectWindow w;
  w.scenario.pointer().redraw();
  w.open();
  // Declared before `heard`, so the log outlives the subscriptions whose handlers write to it.
  std::vector<std::string> log;
  std::vector<zuda::subscription::Subscription> heard;
  w.scenario.update([&](Window&, App& app) {
    const SelectContent<SelectItem>& kit = w.list->read(app);
    // The entity type is deduced from the argument but the event type cannot be, hence the
    // explicit `operator()` calls below. `what` is copied into each handler because the parameter
    // ends with the call.
    auto hear = [&]<typename E, typename T>(const Entity<T>& entity, std::string what) {
      heard.push_back(app.on_notify_entity_event<E>(entity, [&log, what](const E&, App&) { log.push_back(what); }));
    };
    hear.template operator()<DismissEvent>(kit.headless_entity(), "headless dismiss");
    hear.template operator()<DismissEvent>(kit.radix_entity(), "radix dismiss");
    hear.template operator()<DismissEvent>(kit.quillet_entity(), "quillet dismiss");
    hear.template operator()<DismissCompletedEvent>(kit.headless_entity(), "headless completed");
    hear.template operator()<DismissCompletedEvent>(*w.list, "kit completed");
  });
  w.scenario.settle();

  // Starts the chain at its top, on the kit list itself, as a close request would. Two dismissals
  // are sent in one update to check that the second is not passed on.
  w.scenario.update([&](Window&, App& app) {
    w.list->update(app, [](SelectContent<SelectItem>&, zuda::entity::Context<SelectContent<SelectItem>>& cx) {
      cx.emit(DismissEvent{});
      cx.emit(DismissEvent{});
    });
  });
  w.scenario.settle();
  w.scenario.settle();
  // The request goes to the headless list and to both skins, the quillet one included although
  // radix is the variant in use. The way back runs from the headless list to the kit list. A
  // repeated request or completion would show up as a sixth entry.
  EXPECT_EQ(log, (std::vector<std::string>{"headless dismiss", "radix dismiss", "quillet dismiss",
                                           "headless completed", "kit completed"}));
  EXPECT_EQ(w.scenario.popper_count(), 0u);
}

// Covers just the way back: nothing is dismissed first, and the completion is raised on the skin's
// entity.
TEST(KitSelect, TheRadixSkinsCompletionReachesTheListThenTheKitListWhichClosesIt) {
  SelectWindow w;
  w.scenario.pointer().redraw();
  w.open();
  std::vector<std::string> log;
  std::vector<zuda::subscription::Subscription> heard;
  w.scenario.update([&](Window&, App& app) {
    const SelectContent<SelectItem>& kit = w.list->read(app);
    heard.push_back(app.on_notify_entity_event<DismissCompletedEvent>(
        kit.headless_entity(), [&](const DismissCompletedEvent&, App&) { log.push_back("headless"); }));
    heard.push_back(app.on_notify_entity_event<DismissCompletedEvent>(
        *w.list, [&](const DismissCompletedEvent&, App&) { log.push_back("kit"); }));
  });
  w.scenario.settle();
  w.scenario.update([&](Window&, App& app) {
    Entity<SelectContent<SelectItem>::Radix> radix = w.list->read(app).radix_entity();
    // Raised from outside in the radix entity's name, standing in for the moment its exit
    // animation ends. The headless list must hear it before the kit list does.
    app.notify_entity_event(radix.entity_id(), DismissCompletedEvent{});
  });
  w.scenario.settle();
  EXPECT_EQ(log, (std::vector<std::string>{"headless", "kit"}));
  // The root reacts to the kit list's completion, so it closes here without any dismissal having
  // been sent.
  EXPECT_EQ(w.scenario.popper_count(), 0u);
}

TEST(KitSelect, UnderQuilletTheHighlightTakesTheQuilletListsHoverColour) {
  SelectWindow w(xtheme::ThemeVariant::Quillet);
  w.scenario.pointer().redraw();
  w.open();
  ASSERT_EQ(w.scenario.popper_count(), 1u);
  // The highlight comes from the keyboard and the pointer is not over the row, so the hover colour
  // must follow the highlighted index.
  w.scenario.pointer().key_down("down");
  w.scenario.settle();
  const Bounds<Pixels> row = w.bounds({"SelectEntries", 0});
  const bool highlighted = w.scenario.update([&](Window& window, App& app) {
    // Read from the same default theme that `set_themes` also put into the kit theme, so the two
    // agree on the colour.
    const color::Hsla hover = app.global<quillet_ui::xtheme::Theme>().theme_polychromy().subtle_button_hover();
    for (const zuda::scene::Quad& quad : window.rendered_frame().scene.quads()) {
      // The colour alone could match a quad elsewhere, so its place is checked too. The corner is
      // moved 1 px inwards because `contains` includes the edges: the quad of the row below starts
      // on this row's bottom edge and would otherwise count.
      if (quad.fill.color == hover && contains(row, quad.bounds.origin.x.value + 1, quad.bounds.origin.y.value + 1)) {
        return true;
      }
    }
    return false;
  });
  EXPECT_TRUE(highlighted);
}

// ---- Menus -----------------------------------------------------------------------

struct ContextMenuWindow {
  // Held by shared pointer and copied into the callbacks, so they need no pointer to this struct.
  // It stands before `scenario` because that member's initialiser copies it.
  std::shared_ptr<int> performed = std::make_shared<int>(0);
  headless::testing::PopperScenario scenario{
      [performed = performed](Window&, App&) {
        return box_at(0, 0, 800, 600)
            .child(context_menu_root("context")
                       .set_popper_trigger(box_at(100, 100, 300, 300))
                       .on_popper_content([performed](Window&, App& app) {
                         auto menu = menu_content_entity<headless::menu::MenuItem>(app);
                         // The menu gets a single enabled item, so one Down is enough to highlight
                         // it.
                         menu.update(app, [&](auto& content, auto&) {
                           content.add_menu_item_(headless::menu::menu_item().on_perform([performed](Window&, App&) { ++*performed; }).on_children(
                               [](const headless::menu::MenuItemState&, Window&, App&) {
                                 std::vector<zuda::element::AnyElement> children;
                                 children.push_back(zuda::element::into_any_element(zuda::testing::sized_box(60, 20)));
                                 return children;
                               }));
                         });
                         return std::optional(menu);
                       }));
      },
      [](App& app) { set_themes(app, xtheme::ThemeVariant::Radix); }};
};

TEST(KitMenu, AContextMenuIgnoresALeftPressAndOpensAtTheRightPressPoint) {
  ContextMenuWindow w;
  w.scenario.pointer().redraw();
  // The same point as the right press below, so the button is the one thing that differs between
  // the two.
  w.scenario.open(150, 160);
  EXPECT_EQ(w.scenario.popper_count(), 0u);
  w.scenario.open(150, 160, MouseButton::Right);
  ASSERT_EQ(w.scenario.popper_count(), 1u);
  const std::optional<Bounds<Pixels>> panel = w.scenario.pointer().element_bounds({"MenuContent"});
  ASSERT_TRUE(panel.has_value());
  // The menu is placed by the point pressed and not by the trigger box, whose left edge is at 100.
  // Across it starts exactly at 150; down it starts at 160 + 5 = 165.
  EXPECT_FLOAT_EQ(panel->origin.x.value, 150.0f);
  EXPECT_FLOAT_EQ(panel->origin.y.value, 165.0f) << "the 5 px gap below the point";
}

TEST(KitMenu, EnterPerformsTheHighlightedItemAndClosesTheMenu) {
  ContextMenuWindow w;
  w.scenario.pointer().redraw();
  w.scenario.open(150, 160, MouseButton::Right);
  ASSERT_EQ(w.scenario.popper_count(), 1u);
  // Down highlights the item and Enter acts on it straight away; the exit is then played out
  // before the popper is counted.
  w.scenario.pointer().key_down("down");
  w.scenario.pointer().key_down("enter");
  w.scenario.settle();
  w.scenario.play(headless::testing::kPastAnimations);
  // Exactly one, so the key press did not perform the item twice on its way through the menu.
  EXPECT_EQ(*w.performed, 1);
  EXPECT_EQ(w.scenario.popper_count(), 0u);
}

TEST(KitMenu, AnIndexedItemCarriesTheIndexAsItsId) {
  EXPECT_EQ(menu_item_stateful(3).interactivity().element_id, zuda::element::ElementId(std::size_t{3}));
}

// A window whose box holds what `build` makes, under `variant`.
void draw_once(xtheme::ThemeVariant variant, zuda::testing::PointerScenario::Build build) {
  // Nothing is called on the scenario afterwards: constructing it already builds and draws the
  // view, which is enough to reach the stops tested below. The themes go in through the setup
  // callback, before that first draw.
  zuda::testing::PointerScenario scenario(std::make_shared<zuda::testing::TestPlatform>(), std::move(build),
                                          zuda::testing::ScenarioRoot::View,
                                          [variant](App& app) { set_themes(app, variant); });
}

TEST(KitMenuDeath, AMenuItemStopsUnderQuilletAndOnASecondRender) {
  // The item is a child of an ordinary box, so it is the drawing of the view that reaches the
  // stop.
  EXPECT_DEATH(draw_once(xtheme::ThemeVariant::Quillet,
                         [](Window&, App&) { return zuda::testing::sized_box(100, 100).child(menu_item()); }),
               "not yet implemented");
  // Run under radix, where a single render works, so the stop can only come from rendering twice.
  EXPECT_DEATH(draw_once(xtheme::ThemeVariant::Radix,
                         [](Window& window, App& app) {
                           // Rendered by hand because an item placed in the tree would be rendered
                           // once per build. The first render takes the content out of the item;
                           // the second finds nothing left to take and stops with the message
                           // matched below.
                           MenuItem item = menu_item();
                           (void)item.render(window, app);
                           (void)item.render(window, app);
                           return zuda::testing::sized_box(10, 10);
                         }),
               "take, backtrace=");
}

}  // namespace
}  // namespace lomira_ui::components::kit_select_tests
