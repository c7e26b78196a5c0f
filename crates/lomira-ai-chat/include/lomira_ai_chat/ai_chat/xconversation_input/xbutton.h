#pragma once

// The small buttons of the conversation inputs' rows, shared by both inputs:
//
//   xbutton("WebSearch").child(Icon::WorldSearch)   a pill in the accent role
//   xreasoning_button(provider, model, effort, …)   the reasoning level
//
// Every control of the rows is a tab stop of index 10 within the content
// pane's group, after the page's own controls; as_tab_stop makes one.
//
// The chat window's tab order follows its reading order: the title bar's
// buttons (index 0, with the toasts below them), the sidebar's group, then
// the content pane's.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "ai/api/reasoning_effort.h"
#include "lomira_ai_chat/chat_app/app_state.h"
#include "headless/popper/popper_root.h"
#include "lomira_ui/components/button.h"
#include "lomira_ui/components/dialog_content.h"
#include "lomira_ui/components/popper_root.h"
#include "xstd/shared_string.h"
#include "zuda/Forward.h"
#include "zuda/components/interactivity.h"
#include "zuda/entity/entity.h"

namespace lomira_ai_chat::ai_chat::xconversation_input {

// The tab index of the text area and of every control of the inputs' rows.
inline constexpr std::int64_t kInputTabIndex = 10;
// The tab groups of the sidebar and of the content pane.
inline constexpr std::int64_t kSidebarTabGroup = 5;
inline constexpr std::int64_t kContentTabGroup = 10;

// Focusable, a tab stop, with `tab_index`.
void as_tab_stop(zuda::components::Interactivity& interactivity, std::int64_t tab_index = kInputTabIndex);

// A fully rounded bare button in the accent role with `id`; the caller adds
// the icon, the tooltip and the click.
lomira_ui::components::Button xbutton(std::string_view id);

// A text tooltip showing `text`.
lomira_ui::components::Button with_text_tooltip(lomira_ui::components::Button button, xstd::SharedString text);

// The "EditThread" button of edit_thread_drawer_root.
lomira_ui::components::Button edit_thread_trigger();

// The drawer root "EditThread" around the "Thread settings" button
// (MessageCog, round, a tab stop); `content(Window&, App&)` builds the
// drawer when it opens, or nothing.
template <typename F>
headless::popper::PopperRoot<lomira_ui::components::DrawerContent> edit_thread_drawer_root(F content) {
  lomira_ui::components::Button trigger = edit_thread_trigger();
  return lomira_ui::components::drawer_root("EditThread")
      .set_popper_trigger(std::move(trigger))
      .on_popper_content(std::move(content));
}

// The level after `effort`: low, medium, high, none (absent), low again.
std::optional<ai::api::ReasoningEffort> next_reasoning_effort(std::optional<ai::api::ReasoningEffort> effort);

// "Reasoning" for the model `provider_id`/`model_id` at `effort`: its icon
// and tooltip name the level, or say the model does not reason, and then
// the button is disabled. A model not on offer (or none chosen) counts as
// not reasoning. No click: the caller adds it.
lomira_ui::components::Button xreasoning_button(const std::optional<xstd::SharedString>& provider_id,
                                                const std::optional<xstd::SharedString>& model_id,
                                                std::optional<ai::api::ReasoningEffort> effort,
                                                const zuda::Entity<chat_app::AppState>& app_state,
                                                const zuda::App& app);

}  // namespace lomira_ai_chat::ai_chat::xconversation_input
