// The settings window, opened from the chat window's title bar.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

#include "lomira_ai_chat/settings/settings_content.h"
#include "lomira_ai_chat/settings/settings_window.h"
#include "support/app_in_process.h"
#include "zuda/app/app.h"
#include "zuda/app/app_manager.h"
#include "zuda/components/window_root.h"
#include "zuda/app/window_manager.h"
#include "zuda/window/window.h"

namespace lomira_ai_chat::tests {
namespace {

// The settings window once it has opened and drawn its first frame.
std::optional<zuda::AnyWindowHandle> settings_window(AppInProcess& program) {
  std::optional<zuda::AnyWindowHandle> window;
  const bool opened = program.serve_until("the settings window", [&](zuda::AppManager& manager) {
    window = program.app_state().read(manager.app()).settings_window_handle;
    return window.has_value();
  });
  if (!opened || !program.serve_until_drawn(*window, "the settings window's first frame",
                                            [](const zuda::window::Window& drawn) {
                                              return !drawn.rendered_frame().hitbox_inserters.empty();
                                            })) {
    return std::nullopt;
  }
  return window;
}

// The tab the settings window shows.
settings::SettingsContentTab shown_tab(zuda::AppManager& manager, zuda::AnyWindowHandle handle) {
  const zuda::App& app = manager.app();
  const zuda::window::Window& window = *manager.window_manager().window(handle.id);
  const zuda::element::AnyView& content =
      window.window_root_entity<zuda::components::WindowRoot>().read(app).view();
  const auto settings_window = content.entity().downcast<settings::SettingsWindow>();
  if (!settings_window) return settings::SettingsContentTab::General;
  return settings_window->read(app).state.content_tab.read(app);
}

TEST(Settings, TheTitleBarOpensTheSettingsWindowOnItsAIProvidersTab) {
  AppInProcess program;
  ASSERT_TRUE(program.click({"Settings"}));
  const std::optional<zuda::AnyWindowHandle> settings = settings_window(program);
  ASSERT_TRUE(settings);
  ASSERT_TRUE(program.click(*settings, {"AI Providers"}));
  ASSERT_TRUE(program.serve_until("the AI providers tab", [&](zuda::AppManager& manager) {
    return shown_tab(manager, *settings) == settings::SettingsContentTab::AIProviders;
  }));
  ASSERT_TRUE(program.serve_until_drawn(*settings, "the AI providers tab", [](const zuda::window::Window&) { return true; }));
  program.screenshot(*settings, "settings-ai-providers");
}

}  // namespace
}  // namespace lomira_ai_chat::tests
