// The title-bar presets and the send button: the light/dark toggle's icon,
// tooltip and click, the sidebar toggle, and the send button's shape under
// every radius setting.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/pixels.h"
#include "headless/tooltip/tooltip.h"
#include "lomira_ui/components/send_button.h"
#include "lomira_ui/xsidebar/sidebar_animator.h"
#include "lomira_ui/xtheme/theme.h"
#include "lomira_ui/xtheme/theme_state.h"
#include "lomira_ui/xtitle_bar/xbutton.h"
#include "quillet_ui/xtheme/theme.h"
#include "radix_themes/xtheme/theme.h"
#include "tabler_icons/asset_manager.h"
#include "title_bar/title_bar.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/asset/asset_manager.h"
#include "zuda/components/div.h"
#include "zuda/element/text.h"
#include "zuda/mouse/mouse_event.h"
#include "zuda/testing/pointer_scenario.h"
#include "zuda/testing/test_platform.h"
#include "zuda/window/window.h"

namespace lomira_ui::xtitle_bar {
namespace {

using xsystem::xtheme::AppThemeMode;
using xsystem::xtheme::SystemThemeMode;
using zuda::app::App;
using zuda::entity::Context;
using zuda::entity::Entity;
using zuda::testing::PointerScenario;
using zuda::window::Window;

// The tabler icons, noting every path the window loads.
class RecordingIcons final : public zuda::asset::AssetManager {
 public:
  xstd::Result<std::optional<zuda::asset::AssetBytes>> load(std::string_view path) const override {
    {
      // The path is noted before the lookup, so one that the set does not have is recorded too.
      // The lock covers the list alone and is released before the lookup. Both members are mutable
      // because load is const.
      std::scoped_lock lock(mutex_);
      loaded_.emplace_back(path);
    }
    const auto asset = tabler_icons::AssetManager::get(path);
    if (!asset) return std::nullopt;
    return zuda::asset::AssetBytes(asset->data);
  }
  xstd::Result<std::vector<xstd::SharedString>> list(std::string_view) const override {
    return std::vector<xstd::SharedString>{};
  }
  // Returns a copy made under the lock, so the caller can walk it while further loads add to the
  // list.
  std::vector<std::string> loaded() const {
    std::scoped_lock lock(mutex_);
    return loaded_;
  }

 private:
  mutable std::mutex mutex_;
  mutable std::vector<std::string> loaded_;
};

void set_themes(App& app, xsystem::xtheme::Radius radius = xsystem::xtheme::Radius::medium()) {
  // The radius is set before the radix theme is copied into the wrapping Theme, so both globals
  // carry the same corner setting.
  const radix_themes::xtheme::Theme radix = radix_themes::xtheme::Theme().set_radius(radius);
  app.set_global(radix);
  app.set_global(quillet_ui::xtheme::Theme());
  app.set_global(xtheme::Theme(xtheme::ThemeVariant::Radix, radix, quillet_ui::xtheme::Theme()));
}

// A window whose title bar (the system's buttons over it) holds the
// light/dark toggle over a ThemeState with the given choice and system mode.
struct ToggleWindow {
  // Both closures keep a pointer to this object, so a ToggleWindow must stay where it was built
  // and must not be copied or moved.
  ToggleWindow(AppThemeMode chosen, SystemThemeMode system_mode)
      : choice(chosen),
        system(system_mode),
        scenario(
            std::make_shared<zuda::testing::TestPlatform>(),
            [this](Window&, App& app) {
              // The closure can run again for a later draw. Without this guard, each run would put
              // back the starting choice and undo a click.
              if (!state) {
                state = xtheme::theme_state_entity(app);
                state->update(app, [&](xtheme::ThemeState& theme, auto& cx) {
                  // Both inputs are set before change_theme_mode, which derives the mode in effect
                  // from them.
                  theme.set_app_theme_mode_(choice).set_system_theme_mode_(system).change_theme_mode(cx.app());
                });
                // Subscribed after the set-up, so the count covers only what happens later, such
                // as a click.
                notifications = app.on_notify_entity(*state, [this](auto&) { return ++notified, true; });
              }
              return zuda::testing::box_at(0, 0, 800, 600)
                  .child(title_bar::title_bar().child(binary_theme_mode_button(*state, app)));
            },
            zuda::testing::ScenarioRoot::View,
            [this](App& app) {
              set_themes(app);
              // The fixture shares this object with the application, which is how drew_icon can
              // see the paths the window asked for.
              app.set_asset_manager(icons);
            }) {}

  // The tooltip the toggle would show now.
  std::string tooltip_text() {
    // Gets the text without hovering: it builds a second button over the same state, runs its
    // tooltip builder, and then runs the resulting Tooltip's children builder. It relies on the
    // first child being a Text, so a tooltip with another layout needs a change here.
    return scenario.update([&](Window& window, App& app) {
      components::Button button = binary_theme_mode_button(*state, app);
      const zuda::element::AnyView view = (*button.interactivity().tooltip_builder->build)(window, app);
      const auto tip = view.entity().downcast<headless::tooltip::Tooltip>();
      std::vector<zuda::element::AnyElement> children = (*tip->read(app).children)(window, app);
      return std::string(children.at(0).downcast<zuda::element::Text>()->text().view());
    });
  }
  // Looks through every path recorded since the window was built, so it stays true for an icon
  // that is no longer shown.
  bool drew_icon(std::string_view path) const { return std::ranges::count(icons->loaded(), path) > 0; }

  AppThemeMode choice;
  SystemThemeMode system;
  std::shared_ptr<RecordingIcons> icons = std::make_shared<RecordingIcons>();
  std::optional<Entity<xtheme::ThemeState>> state;
  std::optional<zuda::subscription::Subscription> notifications;
  int notified = 0;
  // Declared last because its closures use the members above, which must be built before it and
  // destroyed after it.
  PointerScenario scenario;
};

TEST(BinaryThemeModeButton, ItsIconFollowsTheChoiceOrTheSystemAndItsTooltipNamesTheOtherMode) {
  // The id_index is the number in the toggle's element id: 0 while light is in effect and 1 while
  // dark is. System on a dark system therefore has the moon, "Light mode" and 1, the same as an
  // explicit Dark.
  const struct {
    AppThemeMode choice;
    SystemThemeMode system;
    std::string_view icon;
    std::string_view tooltip;
    std::size_t id_index;
  } cases[] = {
      {AppThemeMode::Light, SystemThemeMode::Dark, "tabler-icons/sun.svg", "Dark mode", 0},
      {AppThemeMode::Dark, SystemThemeMode::Light, "tabler-icons/moon.svg", "Light mode", 1},
      {AppThemeMode::System, SystemThemeMode::Dark, "tabler-icons/moon.svg", "Light mode", 1},
      {AppThemeMode::System, SystemThemeMode::Light, "tabler-icons/sun.svg", "Dark mode", 0},
  };
  for (const auto& c : cases) {
    ToggleWindow window(c.choice, c.system);
    window.scenario.redraw();
    EXPECT_TRUE(window.drew_icon(c.icon)) << c.icon;
    EXPECT_EQ(window.tooltip_text(), c.tooltip);
    EXPECT_TRUE(window.scenario.element_bounds({zuda::element::ElementId(xstd::SharedString("ThemeMode"), c.id_index)}))
        << c.id_index;
  }
}

TEST(BinaryThemeModeButton, FromSystemWithADarkSystemAClickChoosesLightAndStopsThere) {
  ToggleWindow window(AppThemeMode::System, SystemThemeMode::Dark);
  // System on a dark system shows as dark, so the toggle is found under index 1. The bounds are
  // taken before the click, which changes the mode and with it the index.
  const auto bounds = window.scenario.element_bounds({zuda::element::ElementId(xstd::SharedString("ThemeMode"), 1)});
  ASSERT_TRUE(bounds);
  // The second press of a double click: the bar would zoom the window.
  const zuda::mouse::Position at{geometry::px(bounds->origin.x.value + bounds->size.width.value / 2),
                                geometry::px(bounds->origin.y.value + bounds->size.height.value / 2)};
  (void)window.scenario.native().simulate_input(zuda::mouse::MouseDownEvent{.position = at, .click_count = 2});
  (void)window.scenario.native().simulate_input(zuda::mouse::MouseUpEvent{.position = at, .click_count = 2});
  // Draws a frame and then runs the queued work, so that the checks below see the click's full
  // effect.
  window.scenario.frame();
  window.scenario.platform().dispatcher().run_until_parked();

  const AppThemeMode chosen = window.scenario.update([&](Window&, App& app) { return window.state->read(app).app_theme_mode(); });
  EXPECT_EQ(chosen, AppThemeMode::Light);
  // Exactly one change, although the event carries a click count of 2. A second toggle would have
  // ended on Dark.
  EXPECT_EQ(window.notified, 1);
  EXPECT_EQ(window.scenario.native().titlebar_double_clicks(), 0) << "the click never reached the bar";
  // The window began with the moon, so a recorded sun shows that the toggle was drawn again after
  // the click.
  EXPECT_TRUE(window.drew_icon("tabler-icons/sun.svg")) << "redrawn light";
}

TEST(SidebarButton, AClickTogglesTheSidebarAndStopsThere) {
  std::optional<Entity<xsidebar::SidebarAnimator>> animator;
  PointerScenario scenario(
      std::make_shared<zuda::testing::TestPlatform>(),
      [&](Window&, App& app) {
        // Made on the first draw and kept, so that the step reached by the click is still there on
        // later draws.
        if (!animator) {
          animator = xsidebar::sidebar_animator_entity(app.new_entity<geometry::Pixels>([](auto&) { return geometry::px(240); }), app);
        }
        return zuda::testing::box_at(0, 0, 800, 600).child(title_bar::title_bar().child(sidebar_button(*animator)));
      },
      zuda::testing::ScenarioRoot::View, [](App& app) { set_themes(app); });
  // Reads the step anew on each call, so the same helper serves before and after the click.
  const auto step = [&] { return scenario.update([&](Window&, App& app) { return animator->read(app).step; }); };
  ASSERT_EQ(step(), xsidebar::SidebarAnimatorStep::SidebarCompact);
  const auto bounds = scenario.element_bounds({"Sidebar"});
  ASSERT_TRUE(bounds);
  // The middle of the button: an origin of 10 and a width of 20 would give an x of 20.
  const zuda::mouse::Position at{geometry::px(bounds->origin.x.value + bounds->size.width.value / 2),
                                geometry::px(bounds->origin.y.value + bounds->size.height.value / 2)};
  (void)scenario.native().simulate_input(zuda::mouse::MouseDownEvent{.position = at, .click_count = 2});
  (void)scenario.native().simulate_input(zuda::mouse::MouseUpEvent{.position = at, .click_count = 2});
  scenario.frame();
  scenario.platform().dispatcher().run_until_parked();
  EXPECT_EQ(step(), xsidebar::SidebarAnimatorStep::SidebarExpanded);
  // The press had a click count of 2, which the bar would have counted had it got through the
  // button.
  EXPECT_EQ(scenario.native().titlebar_double_clicks(), 0);
}

TEST(SendButton, IsRoundUnderEveryRadiusSetting) {
  // Radius none is the telling case: a button that followed the theme's setting would have square
  // corners there.
  for (const auto radius :
       {xsystem::xtheme::Radius::none(), xsystem::xtheme::Radius::medium(), xsystem::xtheme::Radius::full()}) {
    // Each radius gets its own window, since the themes are installed while the scenario is set
    // up.
    PointerScenario scenario(
        std::make_shared<zuda::testing::TestPlatform>(),
        [](Window&, App&) { return zuda::testing::box_at(0, 0, 400, 300).child(components::xsend_button()); },
        zuda::testing::ScenarioRoot::View, [radius](App& app) { set_themes(app, radius); });
    scenario.redraw();
    const auto bounds = scenario.element_bounds({"Send"});
    ASSERT_TRUE(bounds);
    // Calling back() on an empty list is undefined, so the test stops here if nothing was
    // presented.
    ASSERT_FALSE(scenario.native().presented_scenes().empty());
    const auto& quads = scenario.native().presented_scenes().back().quads();
    // The face is picked out by geometry: the first quad with exactly the button's height and left
    // edge. Width and top are not compared, so another quad with that height and edge, painted
    // earlier, would be taken instead.
    const auto face = std::ranges::find_if(quads, [&](const zuda::scene::Quad& quad) {
      return quad.bounds.size.height.value == bounds->size.height.value && quad.bounds.origin.x.value == bounds->origin.x.value;
    });
    ASSERT_NE(face, quads.end()) << "the button's face";
    // A radius of at least half the height makes a fully round end: a button 32 px high needs 16
    // or more. Two opposite corners stand for all four.
    EXPECT_GE(face->corner_radii.top_left.value, bounds->size.height.value / 2) << static_cast<int>(radius.kind());
    EXPECT_GE(face->corner_radii.bottom_right.value, bounds->size.height.value / 2) << static_cast<int>(radius.kind());
  }
}

}  // namespace
}  // namespace lomira_ui::xtitle_bar
