// The settings window, opened from the chat window's title bar.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lomira_ai_chat/testing/program_run.h"
#include "lomira_ai_chat/testing/typing.h"
#include "lomira_ui/xsettings/provider_form.h"
#include "support/app_in_process.h"
#include "support/display_scale.h"
#include "support/settings_steps.h"
#include "zuda/app/app.h"
#include "zuda/app/app_manager.h"
#include "zuda/window/window.h"
#include "zuda_secret/testing/secret_service_session.h"
#include "zuda_x11/testing/xtest_input.h"

namespace lomira_ai_chat::tests {

using namespace lomira_ai_chat::testing;

namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::Pair;

// Reads the whole file as raw bytes, with no line-end conversion; a file that cannot be opened
// gives an empty string.
std::string saved_text(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return std::move(text).str();
}

// At scale 1 and, as on a high-density screen, at scale 2.
class SettingsAtScale : public ::testing::TestWithParam<DisplayScale> {};

// Follows one typed key through the places it may and may not reach: the provider in memory, the
// keyring, the sentence that replaces it in the field, then the log and the config file, which
// must not hold it. Each wait builds on the one before, so the order of the steps matters.
TEST_P(SettingsAtScale, AnAPIKeySavedInTheAIProvidersPageGoesToTheKeyringAndNeverToTheLog) {
  // The same text is typed and later searched for in the log and in the config file, so it has to
  // be one that nothing else would write there.
  constexpr std::string_view kKey = "sk-e2e-7f3a9c0b1d2e4f56";
  const DisplayScale scale = GetParam();
  use_display_scale(scale);
  AppInProcess program("trace");
  const std::optional<zuda::AnyWindowHandle> settings = open_settings(program);
  ASSERT_TRUE(settings);
  // The window as it opens: its tabs, and the General page with the
  // appearance and code-theme choices; the pointer off both windows.
  zuda_x11::testing::XTestInput().move_pointer(5, 5);
  // An EXPECT, so that a difference in looks is reported and the checks on the key still run.
  EXPECT_TRUE(program.matches_reference(*settings, reference_name("settings_general", scale)));
  ASSERT_TRUE(open_ai_providers_page(program, *settings));
  ASSERT_TRUE(click_open_ai_key_field(program, *settings));
  type_text(kKey);
  ASSERT_TRUE(program.click(*settings, {"OpenAI", "Save"}));

  // Copied out of the provider because the keyring lookup below needs it after the borrow of the
  // application has ended.
  std::string open_ai_base;
  ASSERT_TRUE(program.serve_until("the key on the provider", [&](zuda::AppManager& manager) {
    const zuda::App& app = manager.app();
    const ai::provider::Provider& open_ai = program.app_state().read(app).open_ai_provider_entity.read(app);
    open_ai_base = std::string(open_ai.api_base().view());
    return open_ai.api_key() == std::optional<xstd::SharedString>(xstd::SharedString(kKey));
  }));
  // The key works at once and reaches the keyring after.
  std::vector<zuda_secret::testing::StoredItem> items;
  // The keyring is asked again after each turn of the loop; the wait ends at the first answer that
  // is not empty.
  ASSERT_TRUE(program.serve_until("the key in the keyring", [&](zuda::AppManager&) {
    items = zuda_secret::testing::items_of(open_ai_base + "#lomira-ai-chat");
    return !items.empty();
  }));
  // The wait above accepts any number of items, so this is what catches a key stored twice; it
  // also guards the access to items[0].
  ASSERT_EQ(items.size(), 1u);
  EXPECT_THAT(items[0].attributes, Contains(Pair("account", "Bearer")));

  std::string shown;
  // A form that is not there gives an empty text and another turn. The text last seen is kept
  // outside the lambda so that a failure can print it.
  ASSERT_TRUE(program.serve_until("the stored-key sentence", [&](zuda::AppManager& manager) {
    const auto form = open_ai_form(manager, *settings);
    shown = form ? std::string(form->api_key_field->read(manager.app()).state_ref()->text.view()) : std::string();
    return shown == lomira_ui::xsettings::kStoredApiKeyText;
  })) << shown;
  // The field's state holds the sentence before the window has drawn it. The condition itself asks
  // for nothing, which leaves the wait's own demand for a drawn and presented frame.
  ASSERT_TRUE(program.serve_until_drawn(*settings, "the sentence drawn", [](const zuda::window::Window&) { return true; }));
  program.screenshot(*settings, "settings-key-stored");

  // Without the check for TRACE, an empty log would satisfy the check for the key as well.
  const std::string log = program.log();
  EXPECT_THAT(log, HasSubstr("TRACE")) << "trace logging was on";
  EXPECT_THAT(log, Not(HasSubstr(kKey)));
  // The config file is read only after the quit, so that whatever is saved up to the quit
  // observers is searched too.
  type_ctrl("q");
  ASSERT_TRUE(program.serve_until_quit());
  EXPECT_THAT(saved_text(app_config_file()), Not(HasSubstr(kKey)));
}

INSTANTIATE_TEST_SUITE_P(Scales, SettingsAtScale, kDisplayScales, display_scale_name);

// What a task bar, a window switcher and a desktop entry see of the two
// windows: a title each, the settings window's smallest size, and the
// program's class on both.
TEST(Settings, TheSettingsWindowHasATitleAndAMinimumSizeAndBothWindowsTheProgramsClass) {
  AppInProcess program;
  ASSERT_TRUE(open_settings(program));
  const std::vector<MainWindow> windows = titled_windows();
  // Gives the end iterator when no window has the title, hence the two ASSERTs before either
  // result is dereferenced.
  const auto titled = [&](std::string_view title) {
    return std::ranges::find(windows, title, &MainWindow::title);
  };
  const auto chat = titled("Lomira AI Chat");
  const auto settings = titled("Lomira AI Chat Settings");
  ASSERT_NE(chat, windows.end());
  ASSERT_NE(settings, windows.end());
  EXPECT_EQ(settings->min_size, std::pair(700, 400));
  // WM_CLASS holds two strings, the instance name and the class name; both are the program's name
  // here.
  const std::vector<std::string> program_class{"lomira-ai-chat", "lomira-ai-chat"};
  EXPECT_EQ(chat->wm_class, program_class);
  EXPECT_EQ(settings->wm_class, program_class);
  type_ctrl("q");
  EXPECT_TRUE(program.serve_until_quit());
}

// Only the last window closing quits: the chat window may go first.
TEST(Settings, ClosingTheChatWindowWhileTheSettingsWindowIsOpenDoesNotQuit) {
  AppInProcess program;
  const std::optional<zuda::AnyWindowHandle> settings = open_settings(program);
  ASSERT_TRUE(settings);

  ASSERT_TRUE(program.click({"Close"}));
  // Waits for the application to clear its own handle, not just for the click to be sent, so the
  // next steps run with the chat window gone.
  ASSERT_TRUE(program.serve_until("the chat window closed", [&](zuda::AppManager& manager) {
    return !program.app_state().read(manager.app()).ai_chat_window_handle;
  }));
  ASSERT_TRUE(open_ai_providers_page(program, *settings)) << "the settings window still answers";
  // Asked after the settings window has opened a page: a quit set off by the first close would
  // have had those turns of the loop to show itself.
  EXPECT_FALSE(program.quit_seen());

  ASSERT_TRUE(program.click(*settings, {"Close"}));
  EXPECT_TRUE(program.serve_until_quit());
}

}  // namespace
}  // namespace lomira_ai_chat::tests
