#include "lomira_ai_chat/ai_chat/new_conversation_input_section/actions_section/xprovider_model_select.h"

#include <utility>

#include "zuda/app/app_templates.h"

namespace lomira_ai_chat::ai_chat::new_conversation_input_section::actions_section {

void choose_provider_model(xstd::SharedString provider_id, xstd::SharedString model_id,
                           const zuda::Entity<xmodels::TransientThread>& transient_thread, zuda::App& app) {
  transient_thread.update(app, [&](xmodels::TransientThread& thread, zuda::Context<xmodels::TransientThread>& cx) {
    thread.provider_id = std::move(provider_id);
    thread.model_id = std::move(model_id);
    cx.notify();
  });
}

}  // namespace lomira_ai_chat::ai_chat::new_conversation_input_section::actions_section
