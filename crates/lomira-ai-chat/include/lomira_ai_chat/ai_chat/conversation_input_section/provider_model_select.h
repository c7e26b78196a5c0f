#pragma once

// The model select of the open conversation's input: it shows and sets the
// provider and model of the conversation's single thread.
//
// ProviderModelSelect, the view the input keeps for its life: a kit select
// root "ProviderModelSelect" whose list opens down from the trigger's
// top-left corner. The trigger (a tab stop, index 10) shows the model the
// thread `thread_id` names among the application's models, or nothing when
// there is no such thread or model; opening it without a thread id opens
// nothing. The list is made anew at each opening (ai_ui's picker) with the
// thread's ids as the current ones.
//
// A choice (provider P, model M), in one update, main thread first, then
// the database:
//   1. the sidebar's preview of the open conversation takes P, and the
//      preview list is notified (the entry shows P's icon);
//   2. the conversation's provider is written (its write lane);
//   3. the open conversation takes P; its thread `thread_id`, when listed,
//      takes P and M - its reasoning effort stays, supported or not - is
//      notified (so the trigger shows M at the next frame), and its provider
//      and model are written (the thread's lane).
// Choosing the current model does all of it again. A failed write is
// logged; memory keeps the choice.

#include <cstdint>
#include <optional>
#include <string_view>

#include "ai/provider/provider.h"
#include "ai_ui/provider_model_select/provider_models.h"
#include "lomira_ai_chat/chat_app/app_state.h"
#include "lomira_ai_chat/xai_chat/window_state.h"
#include "lomira_ai_chat/xmodels/conversation.h"
#include "xstd/shared_string.h"
#include "zuda/Forward.h"
#include "zuda/element/any_element.h"
#include "zuda/entity/entity.h"

namespace lomira_ai_chat::ai_chat::conversation_input_section {

class ProviderModelSelect {
 public:
  static constexpr std::string_view type_name =
      "lomira_ai_chat::ai_chat::conversation_input_section::provider_model_select::ProviderModelSelect";

  // The application's model list and the window's open conversation are
  // taken from the two states.
  static ProviderModelSelect new_(std::optional<std::int64_t> thread_id,
                                  zuda::Entity<xai_chat::AIChatWindowState> window_state,
                                  zuda::Entity<chat_app::AppState> app_state, zuda::Context<ProviderModelSelect>& cx);

  // The thread the select shows and sets; the action row writes it each
  // time it renders with a single thread.
  std::optional<std::int64_t> thread_id;

  zuda::AnyElement render(zuda::Window& window, zuda::Context<ProviderModelSelect>& cx);

 private:
  ProviderModelSelect(std::optional<std::int64_t> thread_id,
                      ai_ui::provider_model_select::ProviderModels provider_models,
                      zuda::Entity<xmodels::Conversation> conversation,
                      zuda::Entity<xai_chat::AIChatWindowState> window_state,
                      zuda::Entity<chat_app::AppState> app_state);

  ai_ui::provider_model_select::ProviderModels provider_models_;
  zuda::Entity<xmodels::Conversation> conversation_;
  zuda::Entity<xai_chat::AIChatWindowState> window_state_;
  zuda::Entity<chat_app::AppState> app_state_;
};

// A choice in the list (thread `thread_id`'s select), as above.
void choose_provider_model(xstd::SharedString provider_id, xstd::SharedString model_id, std::int64_t thread_id,
                           const zuda::Entity<xai_chat::AIChatWindowState>& window_state, zuda::App& app);

}  // namespace lomira_ai_chat::ai_chat::conversation_input_section
