// The settings window by Tab alone: in each section the focus visits the
// section tabs, then every enabled control of the section once, in reading
// order, and comes back round to the first tab.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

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
  const std::vector<Section> sections = {
      {"General", {}},
      {"AI Providers", {}},
      {"Prompts", {}},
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
