// Text typed, copied and pasted in the program's inputs as on a desktop: keys
// through the X server's keymap and the input method, a clipboard shared
// with other programs (xclip).

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "lomira_ai_chat/ai_chat/ai_chat_sidebar/ai_chat_sidebar.h"
#include "lomira_ai_chat/testing/typing.h"
#include "support/app_in_process.h"
#include "support/chat_steps.h"
#include "support/settings_steps.h"
#include "zuda/app/app.h"
#include "zuda/app/app_manager.h"
#include "zuda/window/window.h"
#include "zuda_x11/testing/x_server.h"
#include "zuda_x11/testing/xclip.h"
#include "zuda_x11/testing/xtest_input.h"

namespace lomira_ai_chat::tests {

using namespace lomira_ai_chat::testing;

namespace {

std::optional<std::string> own_clipboard_text(zuda::App& app) {
  const std::optional<zuda::clipboard::ClipboardItem> item = app.read_from_clipboard();
  return item ? item->text() : std::nullopt;
}

// "héllo wörld" on a German keyboard: "ö" has a key of its own, "é" is the
// acute dead key then "e", composed by the input method.
void type_accented_greeting() {
  zuda_x11::testing::XTestInput input;
  for (const char* key : {"h", "dead_acute", "e", "l", "l", "o", "space", "w", "odiaeresis", "r", "l", "d"}) {
    input.type_key(key);
  }
}

TEST(TextEditing, AccentsTypedOnAGermanKeyboardAreCopiedOutAndAPastedLineFeedBecomesASpace) {
  const std::string greeting = "h\u00e9llo w\u00f6rld";
  ASSERT_EQ(zuda_x11::testing::run_x_tool({"setxkbmap", "de"}), 0);
  AppInProcess program;
  ASSERT_TRUE(open_new_conversation(program));
  ASSERT_TRUE(click_into_input(program));
  type_accented_greeting();
  std::string typed;
  ASSERT_TRUE(program.serve_until("the greeting in the input", [&](zuda::AppManager& manager) {
    typed = input_text(program, manager.app());
    return typed == greeting;
  })) << typed;

  type_ctrl("a");
  type_ctrl("c");
  ASSERT_TRUE(program.serve_until("the greeting copied", [&](zuda::AppManager& manager) {
    return own_clipboard_text(manager.app()) == greeting;
  }));
  EXPECT_EQ(clipboard_text(program), greeting);

  // Two lines copied in another program, pasted into the sidebar's search
  // field: one line.
  const zuda_x11::testing::XclipOwner elsewhere("first line\nsecond line");
  ASSERT_TRUE(program.click({"Sidebar"}));
  std::optional<zuda::Entity<lomira_ui::components::TextField>> search;
  ASSERT_TRUE(program.serve_until("the sidebar open", [&](zuda::AppManager& manager) {
    const zuda::App& app = manager.app();
    search = program.chat_window().read(app).sidebar.read(app).search_text_field;
    // It slides open.
    return search->read(app).state_ref()->bounds.size.width.value > 100.0f;
  }));
  ASSERT_TRUE(program.serve_until_drawn("the sidebar drawn", [](const zuda::window::Window&) { return true; }));
  click_into_field(program, program.main_window(), *search);
  type_ctrl("v");
  std::string pasted;
  ASSERT_TRUE(program.serve_until("the paste", [&](zuda::AppManager& manager) {
    pasted = field_text(*search, manager.app());
    return !pasted.empty();
  }));
  EXPECT_EQ(pasted, "first line second line");
  program.with_main_window(
      [&](zuda::window::Window&, zuda::App& app) { EXPECT_EQ(input_text(program, app), greeting); });
}

TEST(TextEditing, CopyInTheMaskedAPIKeyFieldLeavesTheClipboardAsItWas) {
  constexpr std::string_view kKey = "sk-e2e-7f3a9c0b1d2e4f56";
  AppInProcess program;
  const std::optional<zuda::AnyWindowHandle> settings = open_settings(program);
  ASSERT_TRUE(settings);
  ASSERT_TRUE(open_ai_providers_page(program, *settings));
  const zuda_x11::testing::XclipOwner elsewhere("copied elsewhere");
  ASSERT_TRUE(click_open_ai_key_field(program, *settings));
  type_text(kKey);
  std::optional<zuda::Entity<lomira_ui::components::TextField>> field;
  ASSERT_TRUE(program.serve_until("the key in the masked field", [&](zuda::AppManager& manager) {
    const auto form = open_ai_form(manager, *settings);
    if (!form) return false;
    field = form->api_key_field;
    const auto state = field->read(manager.app()).state_ref();
    return state->masked && state->text.view() == kKey;
  }));

  type_ctrl("a");
  ASSERT_TRUE(program.serve_until("the key selected", [&](zuda::AppManager& manager) {
    return field->read(manager.app()).text_selection_utf8_range() == xstd::Range{0, kKey.size()};
  }));
  type_ctrl("c");
  // Typed over the selection once ctrl-c has been handled.
  type_text("x");
  ASSERT_TRUE(program.serve_until("the key replaced", [&](zuda::AppManager& manager) {
    return field_text(*field, manager.app()) == "x";
  }));
  EXPECT_EQ(clipboard_text(program), "copied elsewhere");
}

}  // namespace
}  // namespace lomira_ai_chat::tests
