#pragma once

// An application as start-up leaves it (theme globals, the kit's and the
// behaviour-only components' start-up, the application state over a fresh
// configuration folder) on a main loop the test runs to idle (chat_app.h),
// with helpers to open the settings window and drive it through its test
// window.

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "headless/xinit/init.h"
#include "http_client/http_client.h"
#include "lomira_ai_chat/chat_app/app_state.h"
#include "lomira_ai_chat/settings/settings_window.h"
#include "lomira_ai_chat/testing/chat_app.h"
#include "lomira_ui/xinit/init.h"
#include "lomira_ui/xtheme/theme.h"
#include "quillet_ui/xtheme/theme.h"
#include "radix_themes/xtheme/theme.h"
#include "syntax/syntax_manager.h"
#include "xfile/whole_file.h"
#include "zuda/app/app_manager.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/window_root.h"
#include "zuda/mouse/mouse_event.h"
#include "zuda/testing/element_locator.h"
#include "zuda/testing/test_window.h"

namespace lomira_ai_chat::settings::tests {

struct SettingsApp : ::testing::Test {
  // The providers send through `http_client` (none: they cannot send). On
  // real time for a page whose work the loop cannot see the end of.
  explicit SettingsApp(std::shared_ptr<http_client::HttpClient> http_client = nullptr,
                       testing::ChatApp::Time time = testing::ChatApp::kVirtualTime)
      : f(time) {
    if (http_client) f.start_http_client(*http_client);
    state = f.update([&](zuda::App& app) {
      app.set_global(lomira_ui::xtheme::Theme(lomira_ui::xtheme::ThemeVariant::Radix, radix_themes::xtheme::Theme(),
                                              quillet_ui::xtheme::Theme()));
      app.set_global(radix_themes::xtheme::Theme());
      app.set_global(syntax::SyntaxManager::make(syntax::light_syntax_theme()));
      headless::xinit::init(app);
      return chat_app::app_state_entity(std::move(http_client), app);
    });
    f.cell->borrow_mut()->update_app([](zuda::AppManager& manager) { lomira_ui::xinit::init(manager); });
  }

  // What a click on the "Settings" button does.
  void open_settings() {
    f.update([&](zuda::App& app) { new_settings_window(*state, app); });
  }
  std::optional<zuda::AnyWindowHandle> handle() {
    return f.update([&](zuda::App& app) { return state->read(app).settings_window_handle; });
  }
  zuda::testing::TestWindow& native() { return *f.platform->window(*handle()); }

  template <typename F>
  auto in_window(F&& body) {
    const zuda::AnyWindowHandle window = *handle();
    return *f.cell->borrow_mut()->update_window(window, std::forward<F>(body));
  }
  // The window's view.
  zuda::Entity<SettingsWindow> view() {
    return in_window([](zuda::Window& window, zuda::App& app) {
      return *window.window_root_entity<zuda::components::WindowRoot>().read(app).view().entity().downcast<SettingsWindow>();
    });
  }
  // The floating content open in the window, as a `T` entity.
  template <typename T>
  std::optional<zuda::Entity<T>> popper() {
    return in_window([](zuda::Window& window, zuda::App& app) -> std::optional<zuda::Entity<T>> {
      const auto& contents = window.window_root_entity<zuda::components::WindowRoot>().read(app).popper_contents();
      if (contents.empty()) return std::nullopt;
      return contents.back().view.entity().downcast<T>();
    });
  }

  void redraw() {
    in_window([](zuda::Window& window, zuda::App&) { window.refresh(); });
    native().simulate_request_frame();
  }
  std::optional<geometry::Bounds<geometry::Pixels>> bounds(zuda::testing::IdPath ids) {
    return in_window([&](zuda::Window& window, zuda::App&) { return zuda::testing::element_bounds(window, ids); });
  }
  // A press and release at the centre of the element, each followed by a frame.
  void click(zuda::testing::IdPath ids) {
    redraw();
    const auto found = bounds(ids);
    ASSERT_TRUE(found);
    const geometry::Point<geometry::Pixels> at{found->origin.x + found->size.width / 2,
                                               found->origin.y + found->size.height / 2};
    native().simulate_input(zuda::mouse::MouseDownEvent{
        .button = zuda::mouse::MouseButton::Left, .position = at, .modifiers = {}, .click_count = 1, .first_mouse = false});
    native().simulate_request_frame();
    native().simulate_input(
        zuda::mouse::MouseUpEvent{.button = zuda::mouse::MouseButton::Left, .position = at, .modifiers = {}, .click_count = 1});
    native().simulate_request_frame();
  }

  // The program runs until it is idle, then a frame.
  void settle() {
    EXPECT_TRUE(f.settle()) << "the program did not settle";
    redraw();
  }
  // Runs the program until `holds` (asked between rounds of work, each time
  // after a frame); false after the bound that only stops a hanging test.
  [[nodiscard]] bool serve_until(const std::function<bool()>& holds) {
    redraw();
    if (holds()) return true;
    return f.loop.run_until(
        [&] {
          redraw();
          return holds();
        },
        testing::ChatApp::kBound);
  }

  // What the configuration file holds once the writes handed over are done.
  std::string written() {
    f.wait(f.update([&](zuda::App& app) { return state->read(app).app_config_writer.idle(app); }));
    return std::filesystem::exists(f.home.config_file()) ? *xfile::read_whole_file(f.home.config_file()) : "(none)";
  }

  testing::ChatApp f;
  std::optional<zuda::Entity<chat_app::AppState>> state;
};

}  // namespace lomira_ai_chat::settings::tests
