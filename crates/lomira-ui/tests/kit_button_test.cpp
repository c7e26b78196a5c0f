// The kit's button: the id reaching the behaviour-only button, the skin by
// the kit theme, the locator over kit buttons in a cached view, and the
// failures of a consumed button.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "geometry/length.h"
#include "lomira_ui/components/button.h"
#include "lomira_ui/xtheme/theme.h"
#include "quillet_ui/xtheme/theme.h"
#include "radix_themes/xtheme/theme.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/div.h"
#include "zuda/element/any_view.h"
#include "zuda/element/any_view_element.h"
#include "zuda/mouse/click_event.h"
#include "zuda/testing/pointer_scenario.h"
#include "zuda/window/window.h"

namespace lomira_ui::components {
namespace {

using geometry::px;
using zuda::app::App;
using zuda::window::Window;
using zuda::testing::PointerScenario;

void set_button_themes(App& app, xtheme::ThemeVariant variant) {
  app.set_global(radix_themes::xtheme::Theme());
  app.set_global(quillet_ui::xtheme::Theme());
  app.set_global(xtheme::Theme(variant, radix_themes::xtheme::Theme(), quillet_ui::xtheme::Theme()));
}

PointerScenario scenario_of(PointerScenario::Build build, xtheme::ThemeVariant variant = xtheme::ThemeVariant::Radix) {
  return PointerScenario(std::make_shared<zuda::testing::TestPlatform>(), std::move(build),
                         zuda::testing::ScenarioRoot::View, [variant](App& app) { set_button_themes(app, variant); });
}

TEST(KitButton, TheIdGoesToTheBehaviourOnlyButtonInside) {
  EXPECT_EQ(button_stateful("X").element_id(), std::nullopt);
  EXPECT_EQ(button().element_id(), std::nullopt);
  PointerScenario scenario = scenario_of([](Window&, App&) {
    return zuda::testing::sized_box(400, 300).child(button_stateful("X").child("Save"));
  });
  EXPECT_TRUE(scenario.element_bounds({"X"}));
}

// Two kit buttons "A" and "B"; counts its renders and the clicks.
struct TwoButtons {
  static constexpr std::string_view type_name = "lomira_ui::tests::TwoButtons";
  std::shared_ptr<int> renders = std::make_shared<int>(0);
  std::shared_ptr<int> a_clicks = std::make_shared<int>(0);
  std::shared_ptr<int> b_clicks = std::make_shared<int>(0);

  zuda::components::Div render(Window&, zuda::entity::Context<TwoButtons>&) {
    ++*renders;
    const auto counter = [](std::shared_ptr<int> clicks) {
      return [clicks](const zuda::mouse::ClickEvent&, Window&, App&) { ++*clicks; };
    };
    return zuda::testing::sized_box(300, 100)
        .child(button_stateful("A").on_click(counter(a_clicks)).child("A"))
        .child(button_stateful("B").on_click(counter(b_clicks)).child("B"));
  }
};

TEST(KitButton, TheLocatorFindsKitButtonsOfACachedViewAndClicksOnlyThatOne) {
  std::optional<zuda::entity::Entity<TwoButtons>> view;
  TwoButtons counters;
  PointerScenario scenario = scenario_of([&](Window&, App& app) {
    if (!view) view = app.new_entity<TwoButtons>([&](zuda::entity::Context<TwoButtons>&) { return counters; });
    auto style = std::make_shared<zuda::style::StyleRefinement>();
    style->size.width = geometry::Length(px(300));
    style->size.height = geometry::Length(px(100));
    return zuda::testing::sized_box(800, 600).child(zuda::element::AnyView(*view).cached(style));
  });
  const auto a = scenario.element_bounds({"A"});
  const auto b = scenario.element_bounds({"B"});
  ASSERT_TRUE(a && b);
  EXPECT_NE(*a, *b);
  scenario.update([](Window& window, App& app) { window.draw(app); });
  ASSERT_EQ(*counters.renders, 1) << "the frame replays the view";
  EXPECT_EQ(scenario.element_bounds({"A"}), a);
  EXPECT_EQ(scenario.element_bounds({"B"}), b);

  scenario.click_element({"B"});
  EXPECT_EQ(*counters.b_clicks, 1);
  EXPECT_EQ(*counters.a_clicks, 0);
}

// The fill of the first quad the last frame painted.
color::Hsla first_fill(PointerScenario& scenario) {
  return scenario.update([](Window& window, App&) { return window.rendered_frame().scene.quads().front().fill.color; });
}

TEST(KitButton, TheKitThemeChoosesTheSkin) {
  const auto build = [](Window&, App&) { return zuda::testing::sized_box(400, 300).child(button().child("Go")); };
  PointerScenario radix = scenario_of(build);
  radix.move_to(700, 500);  // off the button: its face at rest
  EXPECT_EQ(first_fill(radix), radix_themes::xtheme::Theme().theme_polychromy().muted_color().alpha_scale.step(9));
  PointerScenario quillet = scenario_of(build, xtheme::ThemeVariant::Quillet);
  quillet.move_to(700, 500);
  EXPECT_EQ(first_fill(quillet), quillet_ui::xtheme::Theme().theme_polychromy().button());
}

TEST(KitButtonDeathTest, AConsumedButtonStops) {
  const auto after_render = [](bool render_again) {
    PointerScenario scenario = scenario_of([render_again](Window& window, App& app) {
      Button button = button_stateful("used");
      (void)button.render(window, app);
      if (render_again) {
        (void)button.render(window, app);
      } else {
        button.state_mut();
      }
      return zuda::testing::sized_box(1, 1);
    });
  };
  EXPECT_DEATH(after_render(true), "take, backtrace=");
  EXPECT_DEATH(after_render(false), "deref mut, backtrace=");
}

}  // namespace
}  // namespace lomira_ui::components
