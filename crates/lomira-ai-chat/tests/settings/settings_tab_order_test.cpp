// The settings window by Tab alone: in each section the focus visits the
// section tabs, then every enabled control of the section once, in reading
// order, and comes back round to the first tab.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "lomira_ai_chat/settings/settings_window.h"
#include "settings_support.h"
#include "tab_round.h"
#include "zuda/keyboard/key_event.h"
#include "zuda/keyboard/keystroke.h"

namespace lomira_ai_chat::settings::tests {
namespace {

using SettingsTabOrder = SettingsApp;

TEST_F(SettingsTabOrder, EachSectionInReadingOrder) {
  const std::vector<std::string> tabs = {"General", "AI Providers", "Prompts"};
  struct Section {
    const char* tab;
    std::vector<std::string> controls;
  };
  // Each provider's card: its key field, then Save and Reset as they read.
  std::vector<std::string> providers;
  const std::size_t provider_count =
      f.update([&](zuda::App& app) { return state->read(app).provider_vec_entity.entities(app).size(); });
  ASSERT_GT(provider_count, 0u);
  for (std::size_t ix = 0; ix < provider_count; ++ix) providers.insert(providers.end(), {"text input", "Save", "Rest"});
  const std::vector<Section> sections = {
      // The appearance's select, then the light and the dark code themes'.
      {"General", {"SelectTrigger", "Trigger", "Trigger"}},
      {"AI Providers", providers},
      // The new prompt's button and the search field above the table.
      {"Prompts", {"NewPrompt", "text input"}},
  };
  open_settings();
  for (const Section& section : sections) {
    SCOPED_TRACE(section.tab);
    click({zuda::element::ElementId(std::string(section.tab))});
    in_window([](zuda::Window& window, zuda::App&) {
      window.blur();
      return 0;
    });
    redraw();
    const auto press_tab = [&] {
      const auto tab = *zuda::keyboard::Keystroke::parse("tab");
      native().simulate_input(zuda::keyboard::KeyDownEvent{.keystroke = tab});
      native().simulate_input(zuda::keyboard::KeyUpEvent{.keystroke = tab});
      native().simulate_request_frame();
    };
    std::vector<std::string> expected = tabs;
    expected.insert(expected.end(), section.controls.begin(), section.controls.end());
    EXPECT_THAT(lomira_ai_chat::tests::tab_round(
                    press_tab, [&] { return in_window([](zuda::Window& window, zuda::App&) {
                                       return lomira_ai_chat::tests::focused_control(window);
                                     }); }),
                ::testing::ElementsAreArray(expected));
  }
}

}  // namespace
}  // namespace lomira_ai_chat::settings::tests
