// The kit's button: the id reaching the behaviour-only button, the skin by
// the kit theme, the locator over kit buttons in a cached view, and the
// failures of a consumed button.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "color/hsla.h"
#include "geometry/bounds.h"
#include "geometry/length.h"
#include "geometry/pixels.h"
#include "lomira_ui/components/button.h"
#include "lomira_ui/components/send_button.h"
#include "lomira_ui/xtheme/theme.h"
#include "quillet_ui/xtheme/theme.h"
#include "radix_themes/xtheme/theme.h"
#include "radix_themes/xtheme/xrender_color.h"
#include "xsystem/xtheme/radius.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/div.h"
#include "zuda/components/focus_tab.h"
#include "zuda/element/any_view.h"
#include "zuda/element/any_view_element.h"
#include "zuda/mouse/click_event.h"
#include "zuda/scene/primitives.h"
#include "zuda/testing/pointer_scenario.h"
#include "zuda/window/window.h"

namespace lomira_ui::components {
namespace {

using geometry::px;
using zuda::app::App;
using zuda::window::Window;
using zuda::testing::PointerScenario;

// Draws kit buttons in a scripted window and judges them by what comes out: bounds found by id,
// quad colours in the painted frame, and click counters. The radix and quillet themes are
// installed on their own and also inside the kit theme, whose variant picks the skin. Most tests
// get their window from scenario_of, which runs this setup. The colour helpers read the last
// painted frame, so a test that changes focus has to redraw before it looks.
void set_button_themes(App& app, xtheme::ThemeVariant variant) {
  app.set_global(radix_themes::xtheme::Theme());
  app.set_global(quillet_ui::xtheme::Theme());
  app.set_global(xtheme::Theme(variant, radix_themes::xtheme::Theme(), quillet_ui::xtheme::Theme()));
}

// The setup closure copies the variant, so it does not refer to this function's parameter after
// the return.
PointerScenario scenario_of(PointerScenario::Build build, xtheme::ThemeVariant variant = xtheme::ThemeVariant::Radix) {
  return PointerScenario(std::make_shared<zuda::testing::TestPlatform>(), std::move(build),
                         zuda::testing::ScenarioRoot::View, [variant](App& app) { set_button_themes(app, variant); });
}

TEST(KitButton, TheIdGoesToTheBehaviourOnlyButtonInside) {
  // The kit's button reports no id of its own, whether it was given one or not. The id turns up on
  // the element inside, where the locator finds it once the frame is drawn.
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
  // The counters are shared pointers so that a copy of the struct counts into the same integers:
  // the test keeps one copy and reads it while the view holds another.
  std::shared_ptr<int> renders = std::make_shared<int>(0);
  std::shared_ptr<int> a_clicks = std::make_shared<int>(0);
  std::shared_ptr<int> b_clicks = std::make_shared<int>(0);

  zuda::components::Div render(Window&, zuda::entity::Context<TwoButtons>&) {
    ++*renders;
    // Each handler owns a share of its counter, so it stays valid for as long as the window keeps
    // the handler.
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
    // The entity is made in the first build and kept. A new one in each build would leave no
    // earlier drawing to replay.
    if (!view) view = app.new_entity<TwoButtons>([&](zuda::entity::Context<TwoButtons>&) { return counters; });
    // Gives the cached view the same 300 by 100 size as the box that TwoButtons renders.
    auto style = std::make_shared<zuda::style::StyleRefinement>();
    style->size.width = geometry::Length(px(300));
    style->size.height = geometry::Length(px(100));
    return zuda::testing::sized_box(800, 600).child(zuda::element::AnyView(*view).cached(style));
  });
  const auto a = scenario.element_bounds({"A"});
  const auto b = scenario.element_bounds({"B"});
  ASSERT_TRUE(a && b);
  // The two boxes must differ, or the lookups and the click below could not tell the buttons
  // apart.
  EXPECT_NE(*a, *b);
  // Draws once more with nothing changed. The count staying at 1 shows that the frame came from
  // the cache, which the checks below depend on, hence the ASSERT.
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
  // Calling front() on an empty list is undefined, so the frame must hold a quad, and the button's
  // face has to be painted before any other.
  return scenario.update([](Window& window, App&) { return window.rendered_frame().scene.quads().front().fill.color; });
}

TEST(KitButton, TheKitThemeChoosesTheSkin) {
  // Both scenarios share this build, so the variant alone accounts for the different colours.
  const auto build = [](Window&, App&) { return zuda::testing::sized_box(400, 300).child(button().child("Go")); };
  PointerScenario radix = scenario_of(build);
  radix.move_to(700, 500);  // off the button: its face at rest
  // With no variant or colour set on the button, radix uses step 9 of the muted alpha scale, and
  // quillet below uses its own button colour.
  EXPECT_EQ(first_fill(radix), radix_themes::xtheme::Theme().theme_polychromy().muted_color().alpha_scale.step(9));
  PointerScenario quillet = scenario_of(build, xtheme::ThemeVariant::Quillet);
  quillet.move_to(700, 500);
  EXPECT_EQ(first_fill(quillet), quillet_ui::xtheme::Theme().theme_polychromy().button());
}

// The ring colours painted over a button's box: the outline quads, no fill
// and a border, inside its bounds.
std::vector<color::Hsla> rings_over(PointerScenario& scenario, zuda::testing::IdPath ids) {
  // An id that is not found gives an empty list, the same answer as a button without a ring.
  const std::optional<geometry::Bounds<geometry::Pixels>> box = scenario.element_bounds(ids);
  return scenario.update([&](Window& window, App&) {
    std::vector<color::Hsla> rings;
    if (!box) return rings;
    for (const zuda::scene::Quad& quad : window.rendered_frame().scene.quads()) {
      // A button's solid face fails the first test, and a clear quad without a top border fails
      // the second.
      const bool outline = quad.fill.color.a == 0.0f && quad.border_widths.top.value > 0.0f;
      // The top left corners must be equal; sizes are not compared. A ring drawn at an offset from
      // the box is not counted.
      if (outline && quad.bounds.origin.x.value == box->origin.x.value &&
          quad.bounds.origin.y.value == box->origin.y.value) {
        rings.push_back(quad.border_color);
      }
    }
    return rings;
  });
}

// The send button and a filled accent button like it side by side: reached
// with Tab, the send button's ring is its arrow's colour, which reads on
// its solid face; clicked, and on the other button, the skin's ring stays.
TEST(KitButton, TheSendButtonsKeyboardRingTakesItsLabelsColourOtherButtonsKeepTheSkinsRing) {
  // `label` is the ring expected on the send button after Tab, `skin_ring` the one expected on the
  // other button and after a click.
  struct Case {
    const char* name;
    xtheme::ThemeVariant variant;
    color::Hsla label;
    std::optional<color::Hsla> skin_ring;  // none: the skin draws no ring
  };
  // A named local, because `accent` below is a reference that may point into this theme.
  const radix_themes::xtheme::Theme radix;
  const radix_themes::xtheme::Color& accent =
      radix_themes::xtheme::render_color(std::nullopt, radix_themes::xtheme::ColorVariant::Accent,
                                         radix.theme_polychromy());
  const std::vector<Case> cases = {
      {"radix", xtheme::ThemeVariant::Radix, accent.contrast, accent.alpha_scale.step(8)},
      {"quillet", xtheme::ThemeVariant::Quillet, quillet_ui::xtheme::Theme().theme_polychromy().button_foreground(),
       std::nullopt},
  };
  // The look is set on the state before the button is handed over, since state_mut() stops on a
  // button that has been rendered, as the death test below shows.
  const auto same_as_send = [] {
    Button other = button_stateful("Other").child("Go");
    headless::button::ButtonState& state = other.state_mut();
    state.button_variant = headless::button::ButtonVariant::Filled;
    state.color_variant = 0;
    state.radius = xsystem::xtheme::Radius::full();
    return other;
  };
  // Puts the expected ring in the form rings_over returns. Comparing whole lists makes a second
  // ring fail as well as a missing one.
  const auto rings = [](std::optional<color::Hsla> ring) {
    return ring ? std::vector<color::Hsla>{*ring} : std::vector<color::Hsla>{};
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built directly and not through scenario_of, because the Tab presses need the window root and
    // the focus handling started in the setup.
    PointerScenario scenario(
        std::make_shared<zuda::testing::TestPlatform>(),
        [&](Window&, App&) { return zuda::testing::sized_box(400, 300).child(xsend_button()).child(same_as_send()); },
        zuda::testing::ScenarioRoot::WindowRoot, [&](App& app) {
          set_button_themes(app, c.variant);
          zuda::components::focus_tab::init_focus_tab(app);
        });
    scenario.move_to(390, 290);  // off both buttons: their faces at rest

    // Send is the first child, so the first Tab reaches it and the second moves on to Other. Each
    // press is followed by a redraw, as rings_over sees the last painted frame.
    scenario.key_down("tab");
    scenario.redraw();
    EXPECT_EQ(rings_over(scenario, {"Send"}), std::vector<color::Hsla>{c.label}) << "reached by Tab";
    scenario.key_down("tab");
    scenario.redraw();
    EXPECT_EQ(rings_over(scenario, {"Send"}), std::vector<color::Hsla>{}) << "left";
    EXPECT_EQ(rings_over(scenario, {"Other"}), rings(c.skin_ring)) << "another filled button keeps its look";

    // Focuses Send again, this time by pointer: radix shows its accent ring and quillet none. The
    // pointer then leaves, so the face is not drawn hovered.
    scenario.click_element({"Send"});
    scenario.move_to(390, 290);
    scenario.redraw();
    EXPECT_EQ(rings_over(scenario, {"Send"}), rings(c.skin_ring)) << "focused by a click";
  }
}

TEST(KitButtonDeathTest, AConsumedButtonStops) {
  // Renders a button once and then uses it again in one of two ways, a second render or
  // state_mut().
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
  // The statement runs in a child process, so the stop does not end the test program. The two
  // patterns differ, which shows that each use is stopped at its own check.
  EXPECT_DEATH(after_render(true), "take, backtrace=");
  EXPECT_DEATH(after_render(false), "deref mut, backtrace=");
}

}  // namespace
}  // namespace lomira_ui::components
