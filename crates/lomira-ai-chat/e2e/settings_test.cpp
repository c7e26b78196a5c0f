// The settings window, opened from the chat window's title bar.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "lomira_ui/xsettings/provider_form.h"
#include "support/app_in_process.h"
#include "support/program_run.h"
#include "support/settings_steps.h"
#include "support/typing.h"
#include "zuda/app/app.h"
#include "zuda/app/app_manager.h"
#include "zuda/window/window.h"
#include "zuda_secret/testing/secret_service_session.h"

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

TEST(Settings, AnAPIKeySavedInTheAIProvidersPageGoesToTheKeyringAndNeverToTheLog) {
  constexpr std::string_view kKey = "sk-e2e-7f3a9c0b1d2e4f56";
  AppInProcess program("trace");
  const std::optional<zuda::AnyWindowHandle> settings = open_settings(program);
  ASSERT_TRUE(settings);
  ASSERT_TRUE(open_ai_providers_page(program, *settings));
  ASSERT_TRUE(click_open_ai_key_field(program, *settings));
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

// Only the last window closing quits: the chat window may go first.
TEST(Settings, ClosingTheChatWindowWhileTheSettingsWindowIsOpenDoesNotQuit) {
  AppInProcess program;
  const std::optional<zuda::AnyWindowHandle> settings = open_settings(program);
  ASSERT_TRUE(settings);

  ASSERT_TRUE(program.click({"Close"}));
  ASSERT_TRUE(program.serve_until("the chat window closed", [&](zuda::AppManager& manager) {
    return !program.app_state().read(manager.app()).ai_chat_window_handle;
  }));
  ASSERT_TRUE(open_ai_providers_page(program, *settings)) << "the settings window still answers";
  EXPECT_FALSE(program.quit_seen());

  ASSERT_TRUE(program.click(*settings, {"Close"}));
  EXPECT_TRUE(program.serve_until_quit());
}

}  // namespace
}  // namespace lomira_ai_chat::tests
