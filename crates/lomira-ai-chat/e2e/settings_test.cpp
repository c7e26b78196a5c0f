// The settings window, opened from the chat window's title bar.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "lomira_ai_chat/settings/settings_content.h"
#include "lomira_ai_chat/settings/settings_window.h"
#include "lomira_ui/xsettings/ai_providers_section.h"
#include "lomira_ui/xsettings/provider_form.h"
#include "support/app_in_process.h"
#include "support/program_run.h"
#include "support/typing.h"
#include "zuda_secret/testing/secret_service_session.h"
#include "zuda_x11/testing/xtest_input.h"
#include "zuda/app/app.h"
#include "zuda/app/app_manager.h"
#include "zuda/components/window_root.h"
#include "zuda/testing/element_locator.h"
#include "zuda/app/window_manager.h"
#include "zuda/window/window.h"

namespace lomira_ai_chat::tests {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::Pair;

std::string saved_text(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return std::move(text).str();
}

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

// The OpenAI entry of the settings window's AI providers page.
std::optional<lomira_ui::xsettings::ProviderForm> open_ai_form(zuda::AppManager& manager, zuda::AnyWindowHandle handle) {
  const zuda::App& app = manager.app();
  const zuda::window::Window& window = *manager.window_manager().window(handle.id);
  const auto settings_window = window.window_root_entity<zuda::components::WindowRoot>()
                                   .read(app)
                                   .view()
                                   .entity()
                                   .downcast<settings::SettingsWindow>();
  if (!settings_window) return std::nullopt;
  const auto& section = settings_window->read(app).content.read(app).ai_providers_section.read(app);
  for (const lomira_ui::xsettings::ProviderForm& form : section.provider_forms()) {
    if (form.provider.read(app).name() == "OpenAI") return form;
  }
  return std::nullopt;
}

TEST(Settings, AnAPIKeySavedInTheAIProvidersPageGoesToTheKeyringAndNeverToTheLog) {
  constexpr std::string_view kKey = "sk-e2e-7f3a9c0b1d2e4f56";
  AppInProcess program("trace");
  ASSERT_TRUE(program.click({"Settings"}));
  const std::optional<zuda::AnyWindowHandle> settings = settings_window(program);
  ASSERT_TRUE(settings);
  ASSERT_TRUE(program.click(*settings, {"AI Providers"}));
  ASSERT_TRUE(program.serve_until("the AI providers page", [&](zuda::AppManager& manager) {
    return shown_tab(manager, *settings) == settings::SettingsContentTab::AIProviders;
  }));
  ASSERT_TRUE(program.serve_until_drawn(*settings, "the OpenAI entry", [](const zuda::window::Window& window) {
    return zuda::testing::element_count(window, {"OpenAI", "Save"}) == 1;
  }));

  // The key field spans the entry a row above its buttons.
  const auto save = program.on_screen(*settings, {"OpenAI", "Save"});
  ASSERT_TRUE(save);
  zuda_x11::testing::XTestInput input;
  input.move_pointer(static_cast<int>(save->origin.x.value) - 120, static_cast<int>(save->origin.y.value) - 28);
  input.click(1);
  type_text(kKey);
  ASSERT_TRUE(program.click(*settings, {"OpenAI", "Save"}));

  std::string open_ai_base;
  ASSERT_TRUE(program.serve_until("the key on the provider", [&](zuda::AppManager& manager) {
    const zuda::App& app = manager.app();
    const ai::provider::Provider& open_ai = program.app_state().read(app).open_ai_provider_entity.read(app);
    open_ai_base = std::string(open_ai.api_base().view());
    return open_ai.api_key() == std::optional<xstd::SharedString>(xstd::SharedString(kKey));
  }));
  const auto items = zuda_secret::testing::items_of(open_ai_base + "#lomira-ai-chat");
  ASSERT_EQ(items.size(), 1u);
  EXPECT_THAT(items[0].attributes, Contains(Pair("account", "Bearer")));

  std::string shown;
  ASSERT_TRUE(program.serve_until("the stored-key sentence", [&](zuda::AppManager& manager) {
    const auto form = open_ai_form(manager, *settings);
    shown = form ? std::string(form->api_key_field->read(manager.app()).state_ref()->text.view()) : std::string();
    return shown == lomira_ui::xsettings::kStoredApiKeyText;
  })) << shown;
  ASSERT_TRUE(program.serve_until_drawn(*settings, "the sentence drawn", [](const zuda::window::Window&) { return true; }));
  program.screenshot(*settings, "settings-key-stored");

  const std::string log = program.log();
  EXPECT_THAT(log, HasSubstr("TRACE")) << "trace logging was on";
  EXPECT_THAT(log, Not(HasSubstr(kKey)));
  type_ctrl("q");
  ASSERT_TRUE(program.serve_until_quit());
  EXPECT_THAT(saved_text(app_config_file()), Not(HasSubstr(kKey)));
}

}  // namespace
}  // namespace lomira_ai_chat::tests
