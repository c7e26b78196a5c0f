/*
 * Checks how the user's choice and the system's mode combine into the mode in effect, and how a
 * change reaches the theme globals and the open windows. The rules themselves are checked as a
 * table without an application. The other tests run on a fixture that installs both theme globals
 * first and enters the application for one closure at a time. State and globals are read inside
 * such a closure, while redraws and notification counts are read after it has returned.
 */
#include <gtest/gtest.h>

#include <memory>
#include <tuple>

#include "lomira_ui/xtheme/theme.h"
#include "lomira_ui/xtheme/theme_state.h"
#include "radix_themes/xtheme/theme.h"
#include "zuda/app/app.h"
#include "zuda/app/app_manager.h"
#include "zuda/app/app_templates.h"
#include "zuda/asset/asset_manager.h"
#include "zuda/entity/context.h"
#include "zuda/testing/test_platform.h"
#include "zuda/window/window.h"
#include "zuda/window/window_builder.h"

namespace lomira_ui::xtheme {
namespace {

using xsystem::xtheme::AppThemeMode;
using xsystem::xtheme::SystemThemeMode;
using xsystem::xtheme::ThemeMode;
using zuda::App;
using zuda::AppManager;

TEST(ThemeState, ResolvesTheChoiceAgainstTheSystem) {
  const std::tuple<AppThemeMode, SystemThemeMode, ThemeMode, AppThemeMode> table[] = {
      // choice, system, in effect, the light/dark button's choice
      {AppThemeMode::Light, SystemThemeMode::Light, ThemeMode::Light, AppThemeMode::Dark},
      {AppThemeMode::Light, SystemThemeMode::Dark, ThemeMode::Light, AppThemeMode::Dark},
      {AppThemeMode::Dark, SystemThemeMode::Light, ThemeMode::Dark, AppThemeMode::Light},
      {AppThemeMode::Dark, SystemThemeMode::Dark, ThemeMode::Dark, AppThemeMode::Light},
      {AppThemeMode::System, SystemThemeMode::Light, ThemeMode::Light, AppThemeMode::Dark},
      {AppThemeMode::System, SystemThemeMode::Dark, ThemeMode::Dark, AppThemeMode::Light},
  };
  // The button gives the opposite of the mode shown, not of the choice made: System on a dark
  // system resolves to Dark, so the button chooses Light. No row gives System, so the button
  // cannot lead back to it.
  for (const auto& [app, system, resolved, toggled] : table) {
    EXPECT_EQ(ThemeState::resolve(app, system), resolved) << display_text(app) << " " << int(system);
    EXPECT_EQ(ThemeState::binary_toggle(app, system), toggled) << display_text(app) << " " << int(system);
  }
}

struct RootView {
  static constexpr std::string_view type_name = "lomira_ui::tests::RootView";
  xstd::SharedString render(zuda::window::Window&, zuda::Context<RootView>&) { return "root"; }
};

// An application with the two theme globals, as start-up installs them.
struct Themed {
  // The borrow is a temporary held until the closure has returned, so do not call update or
  // refreshing from inside a closure. decltype(auto) passes the closure's result on with its exact
  // type.
  template <typename F>
  decltype(auto) update(F&& f) {
    return cell->borrow_mut()->update_app(std::forward<F>(f));
  }

  Themed() {
    // The members have their initializers run before this body, so the cell is ready for use here.
    update([](AppManager& manager) {
      manager.app().set_global(Theme(ThemeVariant::Radix, radix_themes::xtheme::Theme(), quillet_ui::xtheme::Theme()));
      manager.app().set_global(radix_themes::xtheme::Theme());
    });
  }

  zuda::windowing::AnyWindowHandle open_window() {
    return update([](AppManager& manager) {
      return *manager.new_window(
          zuda::window::window_builder([](zuda::window::Window&, App&) { return RootView{}; }));
    });
  }

  // Looks the window up again by its handle, so a test need not hold on to a window between
  // updates.
  bool refreshing(zuda::windowing::AnyWindowHandle handle) {
    return *cell->borrow_mut()->update_window(
        handle, [](zuda::window::Window& window, App&) { return window.refreshing(); });
  }

  // Declared before the cell because the cell's initializer uses it.
  std::shared_ptr<zuda::testing::TestPlatform> platform = std::make_shared<zuda::testing::TestPlatform>();
  std::shared_ptr<zuda::app::AppCell> cell =
      AppManager::create(std::make_shared<zuda::asset::EmptyAssetManager>(), platform);
};

TEST(ThemeState, AFreshStateIsSystemAndLightUntilAWindowReports) {
  Themed f;
  f.update([](AppManager& manager) {
    // No window is opened in this test, so these are the starting values.
    const auto state = theme_state_entity(manager.app());
    EXPECT_EQ(state.read(manager.app()).app_theme_mode(), AppThemeMode::System);
    EXPECT_EQ(state.read(manager.app()).theme_mode(), ThemeMode::Light);
    EXPECT_EQ(state.read(manager.app()).system_theme_mode(), SystemThemeMode::Light);
  });
}

TEST(ThemeState, ChangingTheModeRethemesAtOnceAndRedrawsEveryWindowAtTheFlush) {
  Themed f;
  const auto first = f.open_window();
  const auto second = f.open_window();
  int notified = 0;
  auto [state, watch] = f.update([&](AppManager& manager) {
    auto state = theme_state_entity(manager.app());
    // The comma operator counts the call and then returns true. The watch is handed out with the
    // state so that both live until the end of the test.
    auto watch = manager.app().on_notify_entity(state, [&](AppManager&) { return ++notified, true; });
    return std::pair(std::move(state), std::move(watch));
  });
  // A baseline: a window already waiting for a redraw would let the check after the change pass
  // for the wrong reason.
  EXPECT_FALSE(f.refreshing(first));

  f.update([&](AppManager& manager) {
    App& app = manager.app();
    state.update(app, [](ThemeState& theme, zuda::Context<ThemeState>& cx) {
      // The choice is still System, so the new system mode alone turns the resolved mode to Dark.
      // The mode is set first because change_theme_mode works from it.
      theme.set_system_theme_mode_(SystemThemeMode::Dark).change_theme_mode(cx.app());
    });
    // At once, before the flush.
    EXPECT_EQ(state.read(app).theme_mode(), ThemeMode::Dark);
    EXPECT_EQ(app.global<Theme>().theme_mode(), ThemeMode::Dark);
    EXPECT_EQ(app.global<radix_themes::xtheme::Theme>().theme_mode(), ThemeMode::Dark);
    // The expected colour comes from a radix theme set to dark and wrapped afresh. Comparing
    // colours shows that the palette followed, not just the mode flag.
    EXPECT_EQ(app.global<Theme>().content_bg(), Theme(ThemeVariant::Radix, [] {
                                                  radix_themes::xtheme::Theme dark;
                                                  dark.set_theme_mode_(ThemeMode::Dark);
                                                  return dark;
                                                }(), quillet_ui::xtheme::Theme()).content_bg());
    EXPECT_EQ(app.global<Theme>().quillet_theme().mode(), ThemeMode::Light) << "the quillet theme is left alone";
  });
  EXPECT_TRUE(f.refreshing(first));
  EXPECT_TRUE(f.refreshing(second));
  EXPECT_EQ(notified, 0) << "change_theme_mode never notifies the state";
}

TEST(ThemeState, TheButtonFromSystemOnADarkSystemGivesLightThenDarkAndNotifies) {
  Themed f;
  int notified = 0;
  auto [state, watch] = f.update([&](AppManager& manager) {
    auto state = theme_state_entity(manager.app());
    auto watch = manager.app().on_notify_entity(state, [&](AppManager&) { return ++notified, true; });
    // Brings the state to System on a dark system before the first press.
    state.update(manager.app(), [](ThemeState& theme, zuda::Context<ThemeState>& cx) {
      theme.set_system_theme_mode_(SystemThemeMode::Dark).change_theme_mode(cx.app());
    });
    return std::pair(std::move(state), std::move(watch));
  });
  // The first press starts from System shown as Dark and gives Light. From then on the choice is
  // explicit, so the presses alternate and the dark system has no more say.
  for (const auto& [choice, shown] : {std::pair(AppThemeMode::Light, ThemeMode::Light),
                                     std::pair(AppThemeMode::Dark, ThemeMode::Dark),
                                     std::pair(AppThemeMode::Light, ThemeMode::Light)}) {
    f.update([&](AppManager& manager) {
      state.update(manager.app(), [](ThemeState& theme, zuda::Context<ThemeState>& cx) {
        theme.change_binary_app_theme_mode(cx);
      });
      EXPECT_EQ(state.read(manager.app()).app_theme_mode(), choice);
      EXPECT_EQ(state.read(manager.app()).theme_mode(), shown);
      EXPECT_EQ(manager.app().global<radix_themes::xtheme::Theme>().theme_mode(), shown);
    });
  }
  // One notification for each of the three presses, and none from the set-up's change_theme_mode.
  EXPECT_EQ(notified, 3);
}

}  // namespace
}  // namespace lomira_ui::xtheme
