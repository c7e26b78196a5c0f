// Both settings drawers: one body, built on every draw from the thread's
// values, over the controls of one opening.

#include <optional>
#include <string_view>
#include <utility>

#include "ai_chat/xthread/edit_thread/controls.h"
#include "ai_chat/xthread/edit_thread/edited_thread.h"
#include "geometry/rems.h"
#include "lomira_ai_chat/ai_chat/xthread/edit_thread/edit_thread_drawer_content.h"
#include "lomira_ai_chat/ai_chat/xthread/edit_thread/edit_transient_thread_drawer_content.h"
#include "lomira_ui/components/close_buttons.h"
#include "xlog/xlog.h"
#include "zuda/app/app.h"
#include "zuda/event/dismiss.h"
#include "zuda/window/window.h"

namespace lomira_ai_chat::ai_chat::xthread::edit_thread {

namespace {

using lomira_ui::components::DrawerContent;
using zuda::App;
using zuda::components::Div;
using zuda::window::Window;

constexpr std::string_view kStoredTarget =
    "lomira_ai_chat::ai_chat::xthread::edit_thread::edit_thread_drawer_content::edit_thread_drawer_content";

// What the drawer's child builder holds while the drawer is open.
struct DrawerBody {
  // A copy of this shares the thread's entity, so a change made by any control is what the next
  // draw reads here.
  EditedThread edited;
  zuda::Entity<chat_app::AppState> app_state;
  // Held across draws: render only wraps these entities in new rows and never makes them again.
  DrawerControls controls;
  // A stored thread's: its record for the debug log, and the drawer for its X
  // (weakly: the drawer holds this body).
  std::optional<zuda::Entity<xmodels::Thread>> stored_thread;
  // Set exactly when stored_thread is, so a transient thread's drawer has no X in its title.
  std::optional<zuda::WeakEntity<DrawerContent>> closed_by_x;

  Div render(App& app) const {
    if (stored_thread) XLOG_DEBUG_T(kStoredTarget, "thread={:?}", stored_thread->read(app));
    Div title = Div();
    title.refine_style_(lomira_ui::components::drawer_title_style(app));
    title = std::move(title).child(xstd::SharedString("Thread"));
    if (closed_by_x) title = std::move(title).child(lomira_ui::components::x_button(*closed_by_x));

    Div body = zuda::components::div()
                   .child(std::move(title))
                   .child(model_select(edited, app_state, app))
                   .child(reasoning_effort_select(edited, app_state, app))
                   .child(message_context_select(edited, app))
                   .child(output_token_limit_row(controls.output_token_limit, app))
                   .child(system_prompt_row(controls.system_prompt, app));
    // One copy of the settings serves all four sliders' labels in this draw; it is taken anew each
    // time, so the labels follow the thumbs.
    const xmodels::TransientThread settings = edited.settings(app);
    // The index pairs a setting with its slider, since controls.sliders keeps kSamplingSettings'
    // order. Reordering one alone would put a slider under another setting's label.
    for (std::size_t i = 0; i < kSamplingSettings.size(); ++i) {
      const SamplingSetting setting = kSamplingSettings[i];
      body = std::move(body).child(sampling_row(setting, sampling_field(settings, setting), controls.sliders[i], app));
    }
    return body;
  }
};

// Shared by both kinds of thread: stored_thread decides whether the drawer gets the debug log, the
// X and the store on closing. The drawer entity is made before its body because the X needs a
// handle to it, and the child builder is set afterwards.
zuda::Entity<DrawerContent> drawer_content(EditedThread edited, const zuda::Entity<chat_app::AppState>& app_state,
                                           std::optional<zuda::Entity<xmodels::Thread>> stored_thread, Window& window,
                                           App& app) {
  // Made here and not in the child builder, which runs again on each draw and would replace the
  // inputs, losing their caret.
  DrawerControls controls = DrawerControls::new_(edited, window, app);
  zuda::Entity<DrawerContent> drawer = lomira_ui::components::drawer_content_entity(app);
  // Taken before stored_thread is moved into the body, so the X and the subscription below don't
  // rest on a moved-from optional.
  const bool stored = stored_thread.has_value();
  DrawerBody body{
      .edited = edited,
      .app_state = app_state,
      .controls = std::move(controls),
      .stored_thread = std::move(stored_thread),
      .closed_by_x = stored ? std::optional(drawer.downgrade()) : std::nullopt,
  };
  drawer.update(app, [&](DrawerContent& content, auto&) {
    content.on_style_([](zuda::style::StyleRefinement& style) {
      const geometry::DefiniteLength padding(geometry::AbsoluteLength(geometry::Rems(1.5f)));
      style.padding = geometry::EdgesRefinement<geometry::DefiniteLength>::all(padding);
    });
    // The builder owns the body from here on, and with it the controls and the handle to the
    // thread.
    content.on_child_([body = std::move(body)](Window&, App& app) { return body.render(app); });
  });
  // Closing with the focus still in a text input may take its blur along
  // with the drawer: the row takes what was typed here.
  if (stored) {
    // The callback has its own copy of `edited`, so it reaches the thread without the drawer's
    // body. store() writes the whole record, so after a blur that already stored the text it only
    // repeats the same values.
    app.on_notify_entity_event<zuda::event::DismissCompletedEvent>(
           drawer, [edited](const zuda::event::DismissCompletedEvent&, App& app) { edited.store(app); })
        .detach();
  }
  return drawer;
}

}  // namespace

// The thread is passed twice: inside `edited` as the place changes go, and on its own to turn on
// what only a stored thread's drawer has.
zuda::Entity<DrawerContent> edit_thread_drawer_content_entity(
    const zuda::Entity<xmodels::Thread>& thread,
    const std::optional<zuda::Entity<xmodels::ConversationPreview>>& preview, const chat_db::WriteLanes& write_lanes,
    const zuda::Entity<chat_app::AppState>& app_state, Window& window, App& app) {
  EditedThread edited(EditedThread::Stored{.thread = thread, .preview = preview, .write_lanes = write_lanes});
  return drawer_content(std::move(edited), app_state, thread, window, app);
}

// Looks the thread up among the open conversation's threads only, so an id from another
// conversation gives nullopt and no drawer is made.
std::optional<zuda::Entity<DrawerContent>> open_conversation_thread_drawer_content_entity(
    std::int64_t thread_id, const zuda::Entity<xai_chat::AIChatWindowState>& window_state,
    const zuda::Entity<chat_app::AppState>& app_state, Window& window, App& app) {
  const xai_chat::AIChatWindowState& state = window_state.read(app);
  const xmodels::Conversation& conversation = state.conversation_entity.read(app);
  if (conversation.id == 0) return std::nullopt;
  const auto thread = conversation.thread_vec_entity.entity(
      app, [&](const xmodels::Thread& candidate) { return candidate.id == thread_id; });
  if (!thread) return std::nullopt;
  // Finding no entry is not a failure: the drawer still opens, and a model choice then leaves the
  // sidebar entry and the conversation's row alone.
  const auto preview = state.conversation_preview_vec_entity.entity(
      app, [&](const xmodels::ConversationPreview& entry) { return entry.id == conversation.id; });
  return edit_thread_drawer_content_entity(*thread, preview, state.write_lanes, app_state, window, app);
}

zuda::Entity<DrawerContent> edit_transient_thread_drawer_content_entity(
    const zuda::Entity<xai_chat::AIChatWindowState>& window_state, const zuda::Entity<chat_app::AppState>& app_state,
    Window& window, App& app) {
  // The entity is taken once, at opening. Should the window state later hold another transient
  // thread, this drawer goes on editing the one it started with.
  EditedThread edited(window_state.read(app).transient_thread_entity);
  return drawer_content(std::move(edited), app_state, std::nullopt, window, app);
}

}  // namespace lomira_ai_chat::ai_chat::xthread::edit_thread
