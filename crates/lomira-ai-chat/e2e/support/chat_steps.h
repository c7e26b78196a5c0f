#pragma once

// What a user does in the chat window of the in-process program, one step
// each, and what the window then holds. Each step waits, serving the loop,
// until its effect shows; a failure names the step.
//
//   ASSERT_TRUE(open_new_conversation(program));
//   ASSERT_TRUE(choose_model(program, "qwen3-8b"));
//   ASSERT_TRUE(write_in_input(program, "What is the capital of France?"));
//   press_enter();

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "lomira_ai_chat/xmodels/message.h"
#include "lomira_ui/components/text_input.h"
#include "support/app_in_process.h"
#include "zuda/Forward.h"
#include "zuda/entity/entity.h"
#include "zuda/testing/element_locator.h"

namespace lomira_ai_chat::tests {

// The title bar's "NewConversation", until its page is drawn.
::testing::AssertionResult open_new_conversation(AppInProcess& program);
// Ctrl-N, until the new conversation page is drawn.
::testing::AssertionResult new_conversation_by_keys(AppInProcess& program);

// Until the model lists fetched since the start offer `model_id`.
::testing::AssertionResult model_on_offer(AppInProcess& program, std::string_view model_id);

// Opens the model picker whose trigger is `picker`, searches `model_id`
// and picks the one row left; until the list has closed.
::testing::AssertionResult pick_model(AppInProcess& program, zuda::testing::IdPath picker,
                                      std::string_view model_id);

// The new conversation input's picker: `model_id`, once it is on offer,
// until the first thread holds it.
::testing::AssertionResult choose_model(AppInProcess& program, std::string_view model_id);

// A click into the input's text area.
::testing::AssertionResult click_into_input(AppInProcess& program);
// A click into the input's text area and `text` typed, until the input
// holds it.
::testing::AssertionResult write_in_input(AppInProcess& program, std::string_view text);

// A click into `field` of `window`, where its text was drawn last.
void click_into_field(AppInProcess& program, zuda::AnyWindowHandle window,
                      const zuda::Entity<lomira_ui::components::TextField>& field);

// What another program (xclip) reads from the clipboard as UTF-8 text; the
// loop is served meanwhile, since the clipboard's owner may be the program.
std::optional<std::string> clipboard_text(AppInProcess& program);

// Return, to whichever window has the pointer.
void press_enter();

// The page the chat window shows (xai_chat::AIChatContentTab).
std::uint8_t shown_page(const AppInProcess& program, const zuda::App& app);
// The input's text.
std::string input_text(const AppInProcess& program, const zuda::App& app);
// A text field's text.
std::string field_text(const zuda::Entity<lomira_ui::components::TextField>& field, const zuda::App& app);
// The messages of the open conversation's thread at `position`, in order;
// none while it has no such thread.
std::optional<std::vector<xmodels::Message>> thread_messages(const AppInProcess& program, std::size_t position,
                                                             const zuda::App& app);
// A message's text, empty while it has none.
std::string text_of(const xmodels::Message& message);

// Whether the program's appearance in effect is dark.
bool dark_in_effect(const AppInProcess& program, const zuda::App& app);

// The element's bounds in the main window, in its own coordinates.
std::optional<geometry::Bounds<geometry::Pixels>> in_main_window(AppInProcess& program, zuda::testing::IdPath ids);

}  // namespace lomira_ai_chat::tests
