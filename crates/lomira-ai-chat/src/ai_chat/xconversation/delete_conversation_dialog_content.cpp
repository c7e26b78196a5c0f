/*
 * Builds the dialog that asks before a conversation is deleted and carries out the deletion once
 * Delete is clicked. The entity function creates the dialog and gives it a closure that lays out
 * title, question and buttons whenever the body is asked for. The Delete button's click handler
 * carries the dialog, the conversation id and the window state to the deletion step, which closes
 * the dialog, moves the window to the new-conversation section and only then deletes.
 */
#include "lomira_ai_chat/ai_chat/xconversation/delete_conversation_dialog_content.h"

#include <utility>

#include "ai_chat/styled_box.h"
#include "button_roles.h"
#include "lomira_ai_chat/xai_chat/conversation_operations.h"
#include "lomira_ui/components/button.h"
#include "lomira_ui/components/close_buttons.h"
#include "lomira_ui/xtheme/theme.h"
#include "xlog/xlog.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/div.h"
#include "zuda/event/dismiss.h"
#include "zuda/window/window.h"

namespace lomira_ai_chat::ai_chat::xconversation {
namespace {

using lomira_ui::components::Button;
using lomira_ui::components::DialogContent;
using zuda::App;
using zuda::components::Div;
using zuda::components::div;
using zuda::window::Window;

using WindowState = zuda::Entity<xai_chat::AIChatWindowState>;

constexpr std::string_view kDeleteConversationDialogContentLogTarget =
    "lomira_ai_chat::ai_chat::xconversation::delete_conversation_dialog_content";

// Dismisses the dialog first, through its weak handle. The result of that update is ignored, so
// the deletion goes ahead even if the dialog can no longer be reached.
void delete_confirmed(const zuda::WeakEntity<DialogContent>& dialog, std::int64_t conversation_id,
                      const WindowState& state, App& app) {
  XLOG_DEBUG_T(kDeleteConversationDialogContentLogTarget, "conversation_id={}", conversation_id);
  (void)dialog.update(app, [](DialogContent&, zuda::Context<DialogContent>& cx) { cx.emit(zuda::event::DismissEvent{}); });
  const xai_chat::AIChatWindowState& window = state.read(app);
  // The tab handle and the animator are copied out of the window state before app is handed to
  // calls that may change what the reference points into.
  const auto content_tab = window.content_tab;
  const xai_chat::ConversationInputAnimator animator = window.conversation_input_animator;
  xai_chat::show_section(content_tab, xai_chat::AIChatContentTab::NewConversation, app);
  animator.reset(app);
  xai_chat::delete_conversation(conversation_id, state, app);
}

// Takes its handles by value because the click handler keeps them and runs long after this
// function has returned.
Button delete_button(zuda::WeakEntity<DialogContent> dialog, std::int64_t conversation_id, WindowState state) {
  return lomira_ui::components::button_stateful(xstd::SharedString::from_static("Delete"))
      .set_color_variant(kDanger)
      .child("Delete")
      .on_click([dialog = std::move(dialog), conversation_id, state = std::move(state)](
                    const zuda::mouse::ClickEvent&, Window&, App& app) {
        delete_confirmed(dialog, conversation_id, state, app);
      });
}

Div dialog_body(const zuda::WeakEntity<DialogContent>& dialog, std::int64_t conversation_id, const WindowState& state,
                App& app) {
  // The same step of the theme's space scale serves as horizontal and vertical gap, so the buttons
  // stay evenly spaced if the row wraps.
  const geometry::Pixels gap = app.global<lomira_ui::xtheme::Theme>().space_scale()[1];
  Div actions = div();
  actions.style().display = xlayout::Display::Flex;
  actions.style().justify_content = xlayout::AlignContent::FlexEnd;
  actions.style().gap.width = actions.style().gap.height = geometry::DefiniteLength(geometry::AbsoluteLength(gap));
  actions = std::move(actions)
                .child(lomira_ui::components::cancel_button(dialog))
                .child(delete_button(dialog, conversation_id, state));
  return div()
      .child(styled_box(lomira_ui::components::dialog_title_style(app)).child("Delete conversation"))
      .child(styled_box(lomira_ui::components::dialog_p_style(app))
                 .child("Are you sure you want to delete the conversation?"))
      .child(std::move(actions));
}

}  // namespace

zuda::Entity<DialogContent> delete_conversation_dialog_content_entity(std::int64_t conversation_id,
                                                                      const WindowState& state, App& app) {
  zuda::Entity<DialogContent> dialog = lomira_ui::components::dialog_content_entity(app);
  dialog.update(app, [&](DialogContent& content, zuda::Context<DialogContent>&) {
    content.state_ref_mut()->center_width = geometry::px(400);
    // The closure is stored inside the dialog, so it holds the dialog weakly; a strong handle
    // would make the dialog own itself and never be released.
    content.on_child_([dialog = dialog.downgrade(), conversation_id, state](Window&, App& app) {
      return dialog_body(dialog, conversation_id, state, app);
    });
  });
  return dialog;
}

}  // namespace lomira_ai_chat::ai_chat::xconversation
