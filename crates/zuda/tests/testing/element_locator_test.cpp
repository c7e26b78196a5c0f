// Finding an element of a drawn window by its id path, and the pointer
// scenario's clicks by id.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "geometry/bounds.h"
#include "geometry/length.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/div.h"
#include "zuda/element/any_view.h"
#include "zuda/element/any_view_element.h"
#include "zuda/entity/context.h"
#include "zuda/mouse/click_event.h"
#include "zuda/style/style.h"
#include "zuda/testing/element_locator.h"
#include "zuda/testing/pointer_scenario.h"
#include "zuda/window/window.h"

namespace zuda::tests {
namespace {

using components::Div;
using geometry::px;
using window::Window;
using zuda::testing::box_at;
using zuda::testing::PointerScenario;

geometry::Bounds<geometry::Pixels> rect(float x, float y, float width, float height) {
  return {{px(x), px(y)}, {px(width), px(height)}};
}

// A clickable box with an id, counting its clicks.
Div button_box(xstd::SharedString id, float x, float y, std::shared_ptr<int> clicks) {
  Div box = box_at(x, y, 60, 20);
  box.interactivity().element_id = element::ElementId(std::move(id));
  // The handler shares ownership of the counter, so clicks add up in one place although the box is
  // built anew by each render.
  box.interactivity().on_click([clicks](const mouse::ClickEvent&, Window&, app::App&) { ++*clicks; });
  return box;
}

// Two buttons "A" and "B" side by side; counts its renders.
struct ButtonsView {
  static constexpr std::string_view type_name = "zuda::tests::ButtonsView";
  // Shared pointers, so that copies of the view count into the same integers. The entity holds one
  // copy and the test reads through another.
  std::shared_ptr<int> renders = std::make_shared<int>(0);
  std::shared_ptr<int> a_clicks = std::make_shared<int>(0);
  std::shared_ptr<int> b_clicks = std::make_shared<int>(0);

  Div render(Window&, entity::Context<ButtonsView>&) {
    // Tells a replayed frame from a rendered one: a replay leaves the count as it was.
    ++*renders;
    return zuda::testing::sized_box(300, 100)
        .child(button_box("A", 10, 10, a_clicks))
        .child(button_box("B", 100, 10, b_clicks));
  }
};

std::shared_ptr<const style::StyleRefinement> view_style() {
  auto style = std::make_shared<style::StyleRefinement>();
  style->size.width = geometry::Length(px(300));
  style->size.height = geometry::Length(px(100));
  // Moves the whole view 20 to the right, so an element's bounds in the window differ from those
  // inside the view.
  style->margin.left = geometry::Length(px(20));
  return style;
}

// A window whose root shows one cached ButtonsView. The root callback captures `this`, so the
// object must stay where it was built, and `scenario` comes last so that the callback finds `view`
// and `counters` constructed.
struct CachedButtons {
  std::optional<entity::Entity<ButtonsView>> view;
  ButtonsView counters;
  PointerScenario scenario{[this](Window&, app::App& app) {
    // Created on the first render and kept. A new entity in each frame would leave the cache
    // nothing to replay.
    if (!view) view = app.new_entity<ButtonsView>([&](entity::Context<ButtonsView>&) { return counters; });
    return zuda::testing::sized_box(800, 600).child(element::AnyView(*view).cached(view_style()));
  }};
};

TEST(ElementLocator, FindsEachButtonOfACachedViewAlsoWhenTheViewIsReplayed) {
  CachedButtons f;
  // The left margin of 20 is added to the button's own position: 20 + 10 gives 30 for "A", and 20
  // + 100 gives 120 for "B".
  EXPECT_EQ(f.scenario.element_bounds({"A"}), rect(30, 10, 60, 20));
  EXPECT_EQ(f.scenario.element_bounds({"B"}), rect(120, 10, 60, 20));

  f.scenario.update([](Window& window, app::App& app) { window.draw(app); });
  // Stops the test on failure, because the bounds below say something about replay only if the
  // view wasn't rendered again.
  ASSERT_EQ(*f.counters.renders, 1) << "the second frame replays the view";
  EXPECT_EQ(f.scenario.element_bounds({"A"}), rect(30, 10, 60, 20));
  EXPECT_EQ(f.scenario.element_bounds({"B"}), rect(120, 10, 60, 20));
  // The path may name the ids above the element too.
  EXPECT_EQ(f.scenario.element_bounds({element::ElementId(f.view->entity_id()), "B"}), rect(120, 10, 60, 20));
}

TEST(ElementLocator, AClickByIdReachesOnlyThatButton) {
  CachedButtons f;
  f.scenario.click_element({"B"});
  EXPECT_EQ(*f.counters.b_clicks, 1);
  EXPECT_EQ(*f.counters.a_clicks, 0);
}

TEST(ElementLocator, AnIdNoElementOrTwoElementsCarryFailsTheTestNamingIt) {
  // Both twins share this counter, so one check at the end covers a click on either.
  auto twice = std::make_shared<int>(0);
  PointerScenario scenario([&](Window&, app::App&) {
    return zuda::testing::sized_box(800, 600)
        .child(button_box("twin", 0, 0, twice))
        .child(button_box("twin", 100, 0, twice));
  });
  // Passes only if the statement reports exactly one non-fatal failure containing this text, so
  // the message is tested along with the failure itself.
  EXPECT_NONFATAL_FAILURE(scenario.element_bounds({"missing"}), "0 elements of the drawn window have an id path ending with [Name(\"missing\")]");
  EXPECT_NONFATAL_FAILURE(scenario.click_element({"twin"}), "2 elements of the drawn window have an id path ending with [Name(\"twin\")]");
  EXPECT_EQ(*twice, 0) << "nothing was clicked";
  // Counting them fails nothing.
  scenario.update([](Window& window, app::App&) {
    EXPECT_EQ(zuda::testing::element_count(window, {"missing"}), 0u);
    EXPECT_EQ(zuda::testing::element_count(window, {"twin"}), 2u);
  });
}

}  // namespace
}  // namespace zuda::tests
