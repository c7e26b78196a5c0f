/*
 * Gives the message input one interface over two kinds of conversation: a draft held in the
 * window's transient entities, and a stored one known by its id. A factory reads the window state
 * once and takes a snapshot of the two switches and, for a stored conversation, of its single
 * thread; later calls dispatch on the variant. Draft changes go straight to the entities, while
 * stored ones also pass through the xai_chat operations. The methods are const because they change
 * entities and not the snapshot, so a new source has to be built to see new switch values.
 */
#include "lomira_ai_chat/ai_chat/xconversation_input/input_source.h"

#include <utility>
#include <vector>

#include "lomira_ai_chat/ai_chat/xconversation_input/xbutton.h"
#include "lomira_ai_chat/ai_chat/xthread/edit_thread/edit_thread_drawer_content.h"
#include "lomira_ai_chat/ai_chat/xthread/edit_thread/edit_transient_thread_drawer_content.h"
#include "lomira_ai_chat/xai_chat/conversation.h"
#include "lomira_ai_chat/xai_chat/conversation_operations.h"
#include "lomira_ai_chat/xai_chat/settings.h"
#include "xstd/overloaded.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/window/window.h"

namespace lomira_ai_chat::ai_chat::xconversation_input {

namespace {
// Pairs a change with its notify, in that order and inside one update, so that a caller cannot
// change a draft or a thread and forget to tell its observers.
template <typename T, typename F>
void change_and_notify(const zuda::Entity<T>& entity, zuda::App& app, F change) {
  entity.update(app, [&](T& value, zuda::Context<T>& cx) {
    change(value);
    cx.notify();
  });
}
}  // namespace

InputSource::InputSource(TextArea text_area, WindowState window_state, AppState app_state, bool is_web_search_enabled,
                         bool is_temporary, std::variant<Draft, Stored> conversation)
    : text_area_(std::move(text_area)),
      window_state_(std::move(window_state)),
      app_state_(std::move(app_state)),
      is_web_search_enabled_(is_web_search_enabled),
      is_temporary_(is_temporary),
      conversation_(std::move(conversation)) {}

InputSource InputSource::draft(TextArea text_area, WindowState window_state, AppState app_state,
                               const zuda::App& app) {
  const xai_chat::AIChatWindowState& state = window_state.read(app);
  Draft draft{.conversation = state.transient_conversation_entity, .thread = state.transient_thread_entity};
  const xai_chat::TransientConversation& conversation = draft.conversation.read(app);
  // Both switches are copied into locals because `conversation` is reached through `draft`, which
  // the call below moves from, and the arguments of a call have no fixed order of evaluation.
  const bool is_web_search_enabled = conversation.is_web_search_enabled;
  const bool is_temporary = conversation.is_temporary;
  return InputSource(std::move(text_area), std::move(window_state), std::move(app_state), is_web_search_enabled,
                     is_temporary, std::move(draft));
}

InputSource InputSource::stored(TextArea text_area, WindowState window_state, AppState app_state,
                                const zuda::App& app) {
  const xmodels::Conversation& conversation = window_state.read(app).conversation_entity.read(app);
  Stored stored{.conversation_id = conversation.id, .thread = std::nullopt};
  // No thread's controls while no conversation is open, nor with two or three.
  if (conversation.id != 0) {
    std::vector<zuda::Entity<xmodels::Thread>> threads = conversation.thread_vec_entity.entities(app);
    // Exactly one thread qualifies. Otherwise the thread stays nullopt, so has_thread() is false,
    // thread_settings() is null and cycling the effort does nothing.
    if (threads.size() == 1) {
      // Read before the next statement moves the handle out of the vector.
      const std::int64_t id = threads.front().read(app).id;
      stored.thread = StoredThread{.entity = std::move(threads.front()), .id = id};
    }
  }
  const bool is_web_search_enabled = conversation.is_web_search_enabled;
  const bool is_temporary = conversation.is_temporary;
  return InputSource(std::move(text_area), std::move(window_state), std::move(app_state), is_web_search_enabled,
                     is_temporary, std::move(stored));
}

void InputSource::toggle_web_search(zuda::App& app) const {
  toggle(&xai_chat::TransientConversation::is_web_search_enabled, is_web_search_enabled_,
         &xai_chat::update_conversation_is_web_search_enabled, app);
}

void InputSource::toggle_temporary(zuda::App& app) const {
  toggle(&xai_chat::TransientConversation::is_temporary, is_temporary_, &xai_chat::update_conversation_is_temporary,
         app);
}

// `draft_flag` picks the bool to flip on a draft, and `store` is the operation that writes the
// same switch of a stored conversation. A draft flips its live value, whereas the store is sent
// the opposite of `shown`, the value captured when this source was built. With shown = false, two
// calls on one source therefore both ask the store for true.
void InputSource::toggle(bool xai_chat::TransientConversation::*draft_flag, bool shown, StoreSwitch store,
                         zuda::App& app) const {
  std::visit(xstd::Overloaded{
                 [&](const Draft& draft) {
                   change_and_notify(draft.conversation, app, [&](xai_chat::TransientConversation& conversation) {
                     conversation.*draft_flag = !(conversation.*draft_flag);
                   });
                 },
                 [&](const Stored& stored) { store(stored.conversation_id, !shown, window_state_, app); },
             },
             conversation_);
}

// A draft counts as having a thread, since its transient thread comes with it; a stored
// conversation does only when stored() found a single one.
bool InputSource::has_thread() const {
  const Stored* stored = std::get_if<Stored>(&conversation_);
  return !stored || stored->thread.has_value();
}

// The pointer refers to the value held by the entity, so use it at once and do not keep it across
// an update. Null means a stored conversation without its single thread.
const xmodels::TransientThread* InputSource::thread_settings(const zuda::App& app) const {
  return std::visit(xstd::Overloaded{
                        [&](const Draft& draft) { return &draft.thread.read(app); },
                        [&](const Stored& stored) -> const xmodels::TransientThread* {
                          return stored.thread ? &stored.thread->entity.read(app).settings : nullptr;
                        },
                    },
                    conversation_);
}

// A draft gives nullopt just as a stored conversation without its thread does; has_thread() tells
// the two apart.
std::optional<std::int64_t> InputSource::stored_thread_id() const {
  const Stored* stored = std::get_if<Stored>(&conversation_);
  if (!stored || !stored->thread) return std::nullopt;
  return stored->thread->id;
}

void InputSource::cycle_reasoning_effort(zuda::App& app) const {
  std::visit(xstd::Overloaded{
                 [&](const Draft& draft) {
                   change_and_notify(draft.thread, app, [](xmodels::TransientThread& settings) {
                     settings.reasoning_effort = next_reasoning_effort(settings.reasoning_effort);
                   });
                 },
                 [&](const Stored& stored) {
                   if (!stored.thread) return;
                   const zuda::Entity<xmodels::Thread>& thread = stored.thread->entity;
                   change_and_notify(thread, app, [](xmodels::Thread& record) {
                     record.settings.reasoning_effort = next_reasoning_effort(record.settings.reasoning_effort);
                   });
                   // The entity is changed first, so this read hands the new effort to the store,
                   // and the view need not wait for the write. A failed write is logged, and
                   // nothing here rolls the entity back.
                   xai_chat::update_thread(thread.read(app), window_state_.read(app).write_lanes, app)
                       .detach_and_log_err(app);
                 },
             },
             conversation_);
}

// Each kind of conversation opens its own drawer content. The window and app state handles are
// captured by value, because the callbacks run when the drawer opens and must not depend on this
// source still existing.
headless::popper::PopperRoot<lomira_ui::components::DrawerContent> InputSource::edit_thread_button() const {
  return std::visit(
      xstd::Overloaded{
          [&](const Draft&) {
            return edit_thread_drawer_root(
                [window_state = window_state_, app_state = app_state_](zuda::window::Window& window, zuda::App& app) {
                  return std::optional(xthread::edit_thread::edit_transient_thread_drawer_content_entity(
                      window_state, app_state, window, app));
                });
          },
          [&](const Stored& stored) {
            // Without a thread, id 0 names none: the drawer does not open.
            return edit_thread_drawer_root([thread_id = stored.thread ? stored.thread->id : 0,
                                            window_state = window_state_,
                                            app_state = app_state_](zuda::window::Window& window, zuda::App& app) {
              return xthread::edit_thread::open_conversation_thread_drawer_content_entity(thread_id, window_state,
                                                                                         app_state, window, app);
            });
          },
      },
      conversation_);
}

void InputSource::send(zuda::App& app) const {
  std::visit(xstd::Overloaded{
                 [&](const Draft&) { xai_chat::start_conversation(window_state_, app_state_, app); },
                 [&](const Stored&) {
                   xai_chat::send_conversation_message(text_area_, window_state_, app_state_, app);
                 },
             },
             conversation_);
}

}  // namespace lomira_ai_chat::ai_chat::xconversation_input
