#pragma once

// What both conversation input sections do alike around their frame
// (input_frame.h), for a section type with the fields `input`,
// `ai_chat_window_state` and `app_state` and a member
// `InputSource source(const zuda::App&) const` that reads its conversation
// (input_source.h):
//
//   xaction::init   bind_enter<Send>(kKeyContext, app);
//   new_            subscriptions = observe_prompts_and_attachments(…, cx);
//   render          send_on_action<Send>(box, cx);   // the box of kKeyContext
//                   return section_root(std::move(root), id, style);
//
// Enter and the Send button are one path: both send from the section's
// source (InputSource::send).

#include <memory>
#include <string_view>
#include <vector>

#include "lomira_ai_chat/ai_chat/xconversation_input/attachment_section.h"
#include "lomira_ai_chat/ai_chat/xconversation_input/input_source.h"
#include "lomira_ai_chat/chat_app/app_state.h"
#include "lomira_ai_chat/xai_chat/window_state.h"
#include "xlog/location.h"
#include "xstd/shared_string.h"
#include "zuda/Forward.h"
#include "zuda/action/action.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/div.h"
#include "zuda/element/any_element.h"
#include "zuda/entity/context.h"
#include "zuda/entity/entity.h"
#include "zuda/style/style.h"
#include "zuda/subscription/subscription.h"

namespace lomira_ai_chat::ai_chat::xconversation_input {

// Binds "enter" to the section's `Send` in `key_context`; `caller` is named
// should the binding not parse.
void bind_enter(zuda::action::BoxedAction send, std::string_view key_context, zuda::App& app,
                xlog::Location caller);
template <typename Send>
void bind_enter(std::string_view key_context, zuda::App& app, xlog::Location caller = xlog::Location::current()) {
  bind_enter(std::make_unique<Send>(), key_context, app, caller);
}

// The section's root: over the whole page and clipped to it, under the
// element id `id`, with the page's `style` merged last.
zuda::element::AnyElement section_root(zuda::components::Div root, xstd::SharedString id,
                                       const zuda::style::StyleRefinement& style);

// The section's two observers: the prompt library, so that an open
// quick-prompt menu lists the current prompts, and the attached files
// (redraw_on_attachment_change).
template <typename Section>
std::vector<zuda::Subscription> observe_prompts_and_attachments(
    const zuda::Entity<xai_chat::AIChatWindowState>& window_state, const zuda::Entity<chat_app::AppState>& app_state,
    zuda::Context<Section>& cx) {
  std::vector<zuda::Subscription> subscriptions;
  subscriptions.push_back(
      cx.on_notify_entity(app_state.read(cx.app()).prompt_vec_entity.entity(), zuda::entity::propagate_notify_entity));
  subscriptions.push_back(redraw_on_attachment_change(window_state, cx));
  return subscriptions;
}

// The listener of `Send` on `box`: it sends from the section as it is when
// the action arrives, and does nothing once the section is gone.
template <typename Send, typename Section>
void send_on_action(zuda::components::Div& box, zuda::Context<Section>& cx) {
  box.interactivity().on_action<Send>([weak = cx.weak_entity()](const Send&, zuda::window::Window&, zuda::App& app) {
    (void)weak.update(app, [](Section& section, zuda::Context<Section>& cx) {
      section.source(cx.app()).send(cx.app());
    });
  });
}

}  // namespace lomira_ai_chat::ai_chat::xconversation_input
