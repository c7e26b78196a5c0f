/*
 * Lets the user choose the provider and model for the thread being composed. The trigger shows the
 * thread's current model, and opening the popper builds a list from the app's provider models. A
 * choice comes back through a callback to choose_provider_model, which stores both ids in the
 * transient thread and notifies.
 */
#include "lomira_ai_chat/ai_chat/new_conversation_input_section/actions_section/xprovider_model_select.h"

#include <string_view>
#include <utility>

#include "ai_chat/input_model_select.h"
#include "lomira_ai_chat/xai_chat/provider_model.h"
#include "xlog/xlog.h"
#include "xmodels/debug_form.h"
#include "zuda/app/app_templates.h"
#include "zuda/window/window.h"

namespace lomira_ai_chat::ai_chat::new_conversation_input_section::actions_section {

namespace {
constexpr std::string_view kXproviderModelSelectLogTarget =
    "lomira_ai_chat::ai_chat::new_conversation_input_section::actions_section::xprovider_model_select";
}  // namespace

headless::popper::PopperRoot<ai_ui::provider_model_select::Content> provider_model_select(
    const zuda::Entity<xai_chat::AIChatWindowState>& window_state, const zuda::Entity<chat_app::AppState>& app_state,
    zuda::App& app) {
  const xai_chat::AIChatWindowState& state = window_state.read(app);
  const xai_chat::TransientConversation& composed = state.transient_conversation_entity.read(app);
  // The doubled braces are fmt escapes and come out as single ones.
  XLOG_DEBUG_T(kXproviderModelSelectLogTarget,
               "transient_conversation=TransientConversation {{ message_content: {}, is_web_search_enabled: {}, "
               "is_temporary: {} }}",
               xmodels::detail::shown(composed.message_content), composed.is_web_search_enabled, composed.is_temporary);
  const xmodels::TransientThread& thread = state.transient_thread_entity.read(app);
  const ai::provider::ProviderModel* current =
      xai_chat::provider_model_from_app_state_entity(thread.provider_id, thread.model_id, app_state, app);

  // The ids are copied into the closure, so the content opens with the choice as it was when this
  // select was built. The thread is held by a weak handle, so a select that is still around does
  // not keep it alive.
  return lomira_ui::components::select_root("ProviderModelSelect")
      .set_popper_trigger(input_model_select_trigger(current, app))
      .on_popper_content([provider_id = thread.provider_id, model_id = thread.model_id,
                          provider_models = app_state.read(app).provider_model_vec_entity,
                          transient_thread = state.transient_thread_entity.downgrade()](zuda::Window& window,
                                                                                        zuda::App& app) {
        return std::optional(ai_ui::provider_model_select::provider_model_select_content_entity(
            provider_id, model_id, provider_models, window, app,
            [transient_thread](xstd::SharedString provider, xstd::SharedString model, zuda::Window&, zuda::App& app) {
              // The thread may be gone by the time a model is picked; the choice is then dropped.
              if (std::optional<zuda::Entity<xmodels::TransientThread>> thread = transient_thread.upgrade()) {
                choose_provider_model(std::move(provider), std::move(model), *thread, app);
              }
            }));
      });
}

// Both ids change in one update and the notification follows, so an observer it wakes does not see
// the new provider paired with the old model.
void choose_provider_model(xstd::SharedString provider_id, xstd::SharedString model_id,
                           const zuda::Entity<xmodels::TransientThread>& transient_thread, zuda::App& app) {
  transient_thread.update(app, [&](xmodels::TransientThread& thread, zuda::Context<xmodels::TransientThread>& cx) {
    thread.provider_id = std::move(provider_id);
    thread.model_id = std::move(model_id);
    cx.notify();
  });
}

}  // namespace lomira_ai_chat::ai_chat::new_conversation_input_section::actions_section
