#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "lomira_ai_chat/paths.h"
#include "lomira_ai_chat/start_up.h"
#include "zuda/app/app.h"
#include "zuda/app/app_manager.h"
#include "zuda/app/app_runner.h"
#include "zuda/keymap/key_binding_context_predicate.h"
#include "zuda/keymap/keymap.h"
#include "zuda/menu/menu.h"
#include "zuda/testing/test_platform.h"
#include "zuda/util/borrow_cell.h"
#include "zuda_x11/linux_platform.h"
#include "zuda_x11/testing/x_server.h"

namespace lomira_ai_chat::tests {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// "ctrl-q action::Quit" for a binding without context; its context in
// parentheses after a binding with one.
std::vector<std::string> app_bindings(const zuda::keymap::Keymap& keymap) {
  std::vector<std::string> lines;
  for (const zuda::keymap::KeyBinding& binding : keymap.bindings()) {
    const std::string_view action = binding.action().name();
    if (action != "action::Quit" && action != "action::CloseWindow" && action != "ai_chat_window::NewConversation" &&
        action != "new_conversation_input::Send" && action != "conversation_input::Send") {
      continue;
    }
    std::string line;
    for (const auto& keystroke : binding.keystrokes()) {
      line += keystroke.modifiers.control ? "ctrl-" : "";
      line += keystroke.modifiers.platform ? "cmd-" : "";
      line += keystroke.key;
    }
    line += " " + std::string(action);
    if (binding.predicate() != nullptr) {
      const auto* context = std::get_if<zuda::keymap::KeyBindingContextPredicate::Identifier>(&binding.predicate()->node());
      line += " (" + (context != nullptr ? context->name.to_string() : std::string("?")) + ")";
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

// One line per item: "About …", "-" for a separator, "[Services]" for a
// system menu.
std::vector<std::string> menu_lines(const zuda::menu::OwnedMenu& menu) {
  std::vector<std::string> lines{"# " + menu.name.to_string()};
  for (const zuda::menu::OwnedMenuItem& item : menu.items) {
    std::visit(
        [&](const auto& kind) {
          using Kind = std::decay_t<decltype(kind)>;
          if constexpr (std::is_same_v<Kind, zuda::menu::OwnedMenuItem::Separator>) {
            lines.emplace_back("-");
          } else if constexpr (std::is_same_v<Kind, zuda::menu::OwnedMenuItem::SystemMenu>) {
            lines.push_back("[" + kind.name.to_string() + "]");
          } else if constexpr (std::is_same_v<Kind, zuda::menu::OwnedMenuItem::Action>) {
            lines.push_back(kind.name + " -> " + std::string(kind.action->name()));
          } else {
            lines.push_back("submenu " + kind.menu.name.to_string());
          }
        },
        item.kind());
  }
  return lines;
}

TEST(StartUp, BindsTheApplicationsKeysAndHandsThePlatformItsMenus) {
  zuda_x11::testing::x_server();
  auto opened = zuda_x11::LinuxPlatform::open({.data_folder = DATA_DIR()});
  ASSERT_TRUE(opened) << opened.error().report();
  const std::shared_ptr<zuda_x11::LinuxPlatform> platform = *std::move(opened);
  const zuda::app::AppRunner runner(platform);

  std::vector<std::string> bindings;
  std::vector<std::vector<std::string>> menus;
  bool window_opened = false;
  runner.run([&](zuda::AppManager& manager) {
    window_opened = start_up(manager).has_value();
    bindings = app_bindings(*manager.app().keymap()->borrow());
    for (const zuda::menu::OwnedMenu& menu : platform->get_menus().value_or(std::vector<zuda::menu::OwnedMenu>{})) {
      menus.push_back(menu_lines(menu));
    }
    manager.app().quit();
  });

  EXPECT_TRUE(window_opened);
  EXPECT_THAT(bindings, ElementsAre("ctrl-q action::Quit", "ctrl-w action::CloseWindow",
                                    "ctrl-n ai_chat_window::NewConversation",
                                    "enter new_conversation_input::Send (NewConversationInput)",
                                    "enter conversation_input::Send (ConversationInput)"));
  EXPECT_THAT(menus, ElementsAre(ElementsAre("# Lomira AI Chat", "About Lomira AI Chat\u2026 -> action::About", "-",
                                             "[Services]", "-", "Quit -> action::Quit"),
                                 ElementsAre("# File", "Close Window -> action::CloseWindow"),
                                 ElementsAre("# Window")));
}

// A program whose main window cannot open could not be reached, nor quit:
// the routine logs why and hands the error back, so the entry can end.
TEST(StartUp, AMainWindowThatCannotOpenIsLoggedAndReported) {
  const auto platform = std::make_shared<zuda::testing::TestPlatform>();
  platform->fail_next_window(xstd::Error("no room for a window"));
  const zuda::app::AppRunner runner(platform);
  std::optional<xstd::Result<zuda::AnyWindowHandle>> started;
  ::testing::internal::CaptureStderr();
  runner.run([&](zuda::AppManager& manager) { started = start_up(manager); });
  const std::string log = ::testing::internal::GetCapturedStderr();

  ASSERT_TRUE(started.has_value());
  ASSERT_FALSE(started->has_value());
  EXPECT_THAT(started->error().report(), HasSubstr("no room for a window"));
  EXPECT_THAT(log, HasSubstr("crates/lomira-ai-chat/src/start_up.cpp"));
  EXPECT_THAT(log, HasSubstr("ERROR - "));
  EXPECT_THAT(log, HasSubstr("no room for a window"));
}

}  // namespace
}  // namespace lomira_ai_chat::tests
