/*
 * Shows the provider and model of one thread and lets the user pick another pair. Rendering looks
 * the thread up by id in the window state, draws its model as the trigger, and prepares a popper
 * whose content reports the pick. The pick runs through choose_provider_model, which changes the
 * preview list, the open conversation and the thread in memory and queues the matching writes. The
 * owner sets the public thread id before each draw.
 */
#include "lomira_ai_chat/ai_chat/conversation_input_section/provider_model_select.h"

#include <string_view>
#include <utility>

#include "ai_chat/input_model_select.h"
#include "ai_ui/provider_model_select/content.h"
#include "geometry/corner.h"
#include "lomira_ai_chat/xai_chat/provider_model.h"
#include "lomira_ai_chat/xai_chat/settings.h"
#include "xlog/xlog.h"
#include "xmodels/debug_form.h"
#include "zuda/app/app_templates.h"
#include "zuda/window/window.h"

namespace lomira_ai_chat::ai_chat::conversation_input_section {

namespace {
constexpr std::string_view kProviderModelSelectLogTarget =
    "lomira_ai_chat::ai_chat::conversation_input_section::provider_model_select";
}  // namespace

ProviderModelSelect::ProviderModelSelect(std::optional<std::int64_t> thread_id,
                                         ai_ui::provider_model_select::ProviderModels provider_models,
                                         zuda::Entity<xmodels::Conversation> conversation,
                                         zuda::Entity<xai_chat::AIChatWindowState> window_state,
                                         zuda::Entity<chat_app::AppState> app_state)
    : thread_id(thread_id),
      provider_models_(std::move(provider_models)),
      conversation_(std::move(conversation)),
      window_state_(std::move(window_state)),
      app_state_(std::move(app_state)) {}

// Copies the entities it needs out of both states before the handles are moved into the
// constructor.
ProviderModelSelect ProviderModelSelect::new_(std::optional<std::int64_t> thread_id,
                                              zuda::Entity<xai_chat::AIChatWindowState> window_state,
                                              zuda::Entity<chat_app::AppState> app_state,
                                              zuda::Context<ProviderModelSelect>& cx) {
  ai_ui::provider_model_select::ProviderModels provider_models =
      app_state.read(cx.app()).provider_model_vec_entity;
  zuda::Entity<xmodels::Conversation> conversation = window_state.read(cx.app()).conversation_entity;
  return ProviderModelSelect(thread_id, std::move(provider_models), std::move(conversation), std::move(window_state),
                             std::move(app_state));
}

// Both ids stay empty when no thread is set and also when the id matches no thread, so the two
// cases draw the same trigger.
zuda::AnyElement ProviderModelSelect::render(zuda::Window&, zuda::Context<ProviderModelSelect>& cx) {
  zuda::App& app = cx.app();
  std::optional<xstd::SharedString> provider_id;
  std::optional<xstd::SharedString> model_id;
  if (thread_id) {
    if (const xmodels::Thread* thread = window_state_.read(app).thread(*thread_id, app)) {
      provider_id = thread->settings.provider_id;
      model_id = thread->settings.model_id;
    }
  }
  XLOG_DEBUG_T(kProviderModelSelectLogTarget, "provider_id={}, model_id={}", xmodels::detail::shown(provider_id),
               xmodels::detail::shown(model_id));
  const ai::provider::ProviderModel* current =
      xai_chat::provider_model_from_app_state_entity(provider_id, model_id, app_state_, app);

  // The popper callback holds the ids as they were in this frame, so the content opens on the same
  // model the trigger shows.
  return zuda::element::into_any_element(
      lomira_ui::components::select_root("ProviderModelSelect")
          .set_popper_anchor_corner(geometry::Corner::TopLeft)
          .set_popper_trigger(input_model_select_trigger(current, app))
          .on_popper_content([thread_id = thread_id, provider_id, model_id, provider_models = provider_models_,
                              window_state = window_state_.downgrade()](
                                 zuda::Window& window,
                                 zuda::App& app) -> std::optional<zuda::Entity<ai_ui::provider_model_select::Content>> {
            // A pick needs a thread to apply to, so without one there is no content to open.
            if (!thread_id) return std::nullopt;
            return ai_ui::provider_model_select::provider_model_select_content_entity(
                provider_id, model_id, provider_models, window, app,
                [thread_id = *thread_id, window_state](xstd::SharedString provider, xstd::SharedString model,
                                                       zuda::Window&, zuda::App& app) {
                  // The window state is held weakly, so an open popper does not keep it alive. If
                  // it has been released by the time of the pick, the pick is dropped.
                  if (std::optional<zuda::Entity<xai_chat::AIChatWindowState>> state = window_state.upgrade()) {
                    choose_provider_model(std::move(provider), std::move(model), thread_id, *state, app);
                  }
                });
          }));
}

// Applies one pick in three places: the conversation's preview and the conversation itself take
// the provider, while the thread takes both provider and model. Memory is changed directly and the
// writes run detached, so a failed write is logged without undoing the change on screen.
void choose_provider_model(xstd::SharedString provider_id, xstd::SharedString model_id, std::int64_t thread_id,
                           const zuda::Entity<xai_chat::AIChatWindowState>& window_state, zuda::App& app) {
  const xai_chat::AIChatWindowState& window = window_state.read(app);
  const auto conversation = window.conversation_entity;
  const std::int64_t conversation_id = conversation.read(app).id;

  const auto& previews = window.conversation_preview_vec_entity;
  // The open conversation may have no entry in the preview list; then only this step is skipped.
  if (const auto preview = previews.entity(app, [&](const auto& entry) { return entry.id == conversation_id; })) {
    preview->update(app, [&](xmodels::ConversationPreview& entry, auto&) { entry.provider_id = provider_id; });
    // The entry is its own entity, so changing it does not signal the list. Notifying the list's
    // entity reaches the views that observe the list as a whole.
    app.notify_entity(previews.entity().entity_id());
  }
  // Passes a copy of provider_id, which is still needed for the conversation and the thread below.
  xai_chat::update_conversation_provider_id(conversation_id, provider_id, window.write_lanes, app)
      .detach_and_log_err(app);

  conversation.update(app, [&](xmodels::Conversation& open, auto&) { open.provider_id = provider_id; });
  // Searches just the open conversation's threads, because the id was captured when the select was
  // drawn and may belong to a thread no longer there.
  const auto thread = conversation.read(app).thread_vec_entity.entity(
      app, [&](const xmodels::Thread& candidate) { return candidate.id == thread_id; });
  // By now the conversation has its new provider and that write is under way; only the thread's
  // part is left out.
  if (!thread) return;
  XLOG_DEBUG_T(kProviderModelSelectLogTarget, "thread_id={}, model_id={}, provider_id={}", thread_id, model_id,
               provider_id);
  thread->update(app, [&](xmodels::Thread& chosen, auto&) {
    chosen.settings.provider_id = provider_id;
    chosen.settings.model_id = model_id;
  });
  // The update closure above ignores its context, so observers of the thread are told here, once
  // both ids are in place.
  app.notify_entity(thread->entity_id());
  // Writes the two ids in one operation, so the thread is not stored with a new provider and an
  // old model. This is the last use of both strings, hence the moves.
  xai_chat::update_thread_provider_id_model_id(thread_id, std::move(provider_id), std::move(model_id),
                                               window.write_lanes, app)
      .detach_and_log_err(app);
}

}  // namespace lomira_ai_chat::ai_chat::conversation_input_section
