/*
 * Opens the settings window, or brings forward the one already open, and builds its contents. The
 * handle kept in the shared AppState is what limits it to one window: new_settings_window looks at
 * it first, create records it, and the close callback clears it. Inside the window, the sidebar
 * and the content share one tab entity, which connects a choice in the sidebar to the section
 * shown. The theme follows the system appearance for as long as the window is open.
 */
#include "lomira_ai_chat/settings/settings_window.h"

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "lomira_ai_chat/chat_app/app_config_state.h"
#include "lomira_ui/window_root.h"
#include "lomira_ui/xtheme/theme_state.h"
#include "xlog/xlog.h"
#include "xsystem/xtheme/theme_mode.h"
#include "xsystem/xwindow/placement.h"
#include "zuda/app/app.h"
#include "zuda/app/app_manager.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/div.h"
#include "zuda/components/window_root.h"
#include "zuda/window/window.h"
#include "zuda/window/window_builder.h"

namespace lomira_ai_chat::settings {
namespace {

using zuda::App;
using zuda::Context;

// The size at opening, centred on the primary display. Keep it no smaller than kMinWindowSize in
// either direction: now 800 by 500 against 700 by 400.
constexpr geometry::Size<geometry::Pixels> kWindowSize{geometry::px(800.0f), geometry::px(500.0f)};
// The smallest size at which none of the sections' controls is cut off:
// narrower, the cards and the prompt table run past the right edge; lower,
// the prompt table keeps too few rows.
constexpr geometry::Size<geometry::Pixels> kMinWindowSize{geometry::px(700.0f), geometry::px(400.0f)};
// What the task bar and the window switcher show.
constexpr std::string_view kWindowTitle = "Lomira AI Chat Settings";

// The window's appearance becomes the theme's system mode and the mode in
// effect is applied; nothing is notified, the window redraws.
bool follow_appearance(const zuda::Entity<lomira_ui::xtheme::ThemeState>& theme_state, zuda::window::Window& window,
                       App& app) {
  // The system mode is stored first, so that change_theme_mode works with the new appearance and
  // not the previous one.
  theme_state.update(app, [&](lomira_ui::xtheme::ThemeState& theme, Context<lomira_ui::xtheme::ThemeState>&) {
    theme.set_system_theme_mode_(xsystem::xtheme::system_theme_mode(window.appearance()));
    theme.change_theme_mode(app);
  });
  window.refresh();
  return true;
}

std::vector<SettingsContentTab> tabs() { return {kSettingsContentTabs.begin(), kSettingsContentTabs.end()}; }

}  // namespace

SettingsWindow SettingsWindow::create(zuda::Entity<chat_app::AppState> app_state, zuda::window::Window& window,
                                     Context<SettingsWindow>& cx) {
  App& app = cx.app();
  const zuda::AnyWindowHandle handle = window.handle();
  // From here on new_settings_window finds this handle and activates the window instead of opening
  // another.
  app_state.update(app, [&](chat_app::AppState& state, Context<chat_app::AppState>&) {
    state.settings_window_handle = handle;
  });

  // The tab and the toaster are entities because several views share them: the sidebar and the
  // content both get content_tab, and the content gets the toaster that the window itself draws.
  SettingsWindowState state{
      .content_tab = app.new_entity<SettingsContentTab>([](auto&) { return SettingsContentTab::General; }),
      .toaster = lomira_ui::components::toaster_entity(app, SettingsWindowState::kTitleBarHeight),
  };
  // The sidebar and the content must be built before state is moved into the view below, since
  // both lambdas read it by reference.
  auto sidebar = app.new_entity<lomira_ui::xsettings::SettingsSidebar<SettingsContentTab>>([&](auto&) {
    return lomira_ui::xsettings::SettingsSidebar<SettingsContentTab>(xstd::SharedString(kSettingsVersionText), tabs(),
                                                                      state.content_tab, state.title_bar_height);
  });
  const chat_app::AppState& shared = app_state.read(app);
  // The handle is copied out because the appearance callback below keeps it after this function
  // has returned.
  const zuda::Entity<lomira_ui::xtheme::ThemeState> theme_state = shared.theme_state_entity;
  auto content = app.new_entity<SettingsContent>([&](Context<SettingsContent>& content_cx) {
    return SettingsContent(shared, state.title_bar_height, state.content_tab, state.toaster, window,
                           content_cx.app());
  });
  SettingsWindow view{
      .state = std::move(state),
      .sidebar = std::move(sidebar),
      .content = std::move(content),
      .subscriptions = {},
  };

  // The window opens in the appearance it has now, then follows it.
  follow_appearance(theme_state, window, app);
  // Both subscriptions are stored in the view, so they last as long as it does and not just until
  // create returns.
  view.subscriptions.push_back(window.on_window_appearance_change(
      [theme_state](zuda::window::Window& window, App& app) { return follow_appearance(theme_state, window, app); }));
  view.subscriptions.push_back(app.on_window_handle_close(
      handle, app_state, [handle](chat_app::AppState& state, Context<chat_app::AppState>&) {
        // The handle is cleared only if it is still this window's. Had another settings window
        // recorded its own handle meanwhile, closing this one would leave that entry alone.
        if (state.settings_window_handle == handle) state.settings_window_handle.reset();
      }));
  return view;
}

zuda::element::AnyElement SettingsWindow::render(zuda::window::Window&, Context<SettingsWindow>&) {
  zuda::components::Div root = zuda::components::div().size_full();
  root.interactivity().element_id = zuda::element::ElementId(xstd::SharedString("SettingsWindow"));
  // Relative positioning makes the root the reference box for absolutely positioned children.
  root.style().position = xlayout::Position::Relative;
  root.style().display = xlayout::Display::Flex;
  root.style().flex_direction = xlayout::FlexDirection::Row;
  // In a flex row the order of the calls is the order on screen, so the sidebar comes before the
  // content.
  root.child_(sidebar);
  root.child_(content);
  root.child_(zuda::element::AnyView(state.toaster));
  return zuda::element::into_any_element(std::move(root));
}

void new_settings_window(zuda::Entity<chat_app::AppState> app_state, App& app) {
  if (const std::optional<zuda::AnyWindowHandle> open = app_state.read(app).settings_window_handle) {
    // The update goes through the AppManager, which the deferred call provides. The handle is
    // captured by value because open no longer exists when the call runs.
    app.defer([handle = *open](zuda::AppManager& manager) {
      auto activated = manager.update_window(handle, [](zuda::window::Window& window, App&) { window.activate_window(); });
      if (!activated) xlog::log_error_with_caller(xlog::Location::current(), activated.error().report());
    });
    return;
  }

  // The title bar is transparent and each section is given a title bar height to draw its own, so
  // the window buttons are placed 16 px in from the left and the top, over the app's content.
  zuda::windowing::TitleBarBuilder title_bar =
      zuda::windowing::transparent_title_bar_builder().set_traffic_light_position(
          {geometry::px(16.0f), geometry::px(16.0f)});
  title_bar.title = xstd::SharedString(kWindowTitle);
  // The builder's closure owns the app_state handle, so it does not depend on this function's
  // arguments when it runs. It creates the SettingsWindow with the new window at hand, which
  // create needs for the handle and the appearance, and then wraps it in the window root.
  app.new_window(
      zuda::window::WindowBuilder(
          xstd::TypeId::of<zuda::components::WindowRoot>(),
          [app_state = std::move(app_state)](zuda::window::Window& window, App& app) -> zuda::element::AnyView {
            auto view = app.new_entity<SettingsWindow>(
                [&](Context<SettingsWindow>& cx) { return SettingsWindow::create(app_state, window, cx); });
            return lomira_ui::window_root_entity("IBM Plex Sans", zuda::element::AnyView(std::move(view)), window,
                                                 app);
          })
          .set_window_bounds(xsystem::xwindow::display_centered_bounds(app.primary_display(), kWindowSize))
          .set_title_bar_builder(std::move(title_bar))
          .set_min_window_size(kMinWindowSize)
          .set_app_id(xstd::SharedString(chat_app::kAppId)));
}

}  // namespace lomira_ai_chat::settings
