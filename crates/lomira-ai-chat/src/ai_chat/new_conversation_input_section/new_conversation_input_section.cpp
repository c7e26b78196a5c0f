/*
 * Builds the input for a conversation that has not started and places it over the page. The
 * section takes its text area out of the window state, so both hold a handle to the same entity. A
 * render sets up that text area, measures it, wraps it in a frame with a draft source and a model
 * select, and pins the frame by its bottom inset. The key context ties init to render: init binds
 * enter to Send under it, and the placed box carries it along with the handler.
 */
#include "lomira_ai_chat/ai_chat/new_conversation_input_section/new_conversation_input_section.h"

#include <utility>

#include "lomira_ai_chat/ai_chat/new_conversation_input_section/actions_section/xprovider_model_select.h"
#include "lomira_ai_chat/ai_chat/xconversation_input/input_frame.h"
#include "lomira_ai_chat/ai_chat/xconversation_input/input_section.h"
#include "lomira_ai_chat/xai_chat/conversation_input_animator.h"
#include "lomira_ui/xtheme/theme.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/div.h"
#include "zuda/window/window.h"

namespace lomira_ai_chat::ai_chat::new_conversation_input_section {

namespace input = xconversation_input;
using zuda::components::Div;

namespace xaction {

void init(zuda::App& app) { input::bind_enter<Send>(kKeyContext, app); }

}  // namespace xaction

NewConversationInputSection NewConversationInputSection::new_(zuda::Entity<xai_chat::AIChatWindowState> window_state,
                                                              zuda::Entity<chat_app::AppState> app_state,
                                                              zuda::Context<NewConversationInputSection>& cx) {
  zuda::App& app = cx.app();
  zuda::Entity<headless::text_area::TextArea> input = window_state.read(app).conversation_input_text_area;
  // Braced initializers run in the order written, so the observers are set up from both handles
  // before the last two fields move those handles away.
  return NewConversationInputSection{
      .style = {},
      .subscriptions = input::observe_prompts_and_attachments(window_state, app_state, cx),
      .input = std::move(input),
      .ai_chat_window_state = std::move(window_state),
      .app_state = std::move(app_state),
  };
}

xconversation_input::InputSource NewConversationInputSection::source(const zuda::App& app) const {
  return input::InputSource::draft(input, ai_chat_window_state, app_state, app);
}

zuda::element::AnyElement NewConversationInputSection::render(zuda::window::Window& window,
                                                              zuda::Context<NewConversationInputSection>& cx) {
  zuda::App& app = cx.app();
  input::configure_input_text_area(input, app);
  const auto& theme = app.global<lomira_ui::xtheme::Theme>();
  const geometry::Pixels space = theme.space_scale()[1];
  // Measured once and used twice, for the box's height and for its placement, so that the two
  // cannot disagree.
  const geometry::Pixels height = input::input_height(input, app);

  // A select made anew from the transient thread at every render.
  const auto add_model_select = [&](Div& actions, zuda::App& app) {
    actions.child_(actions_section::provider_model_select(ai_chat_window_state, app_state, app));
  };
  Div outer = zuda::components::div().border_0().stack_v().w_full().child(
      input::input_frame(source(app), add_model_select,
                         geometry::DefiniteLength(geometry::AbsoluteLength(space)), window, app));
  {
    zuda::style::StyleRefinement& style = outer.style();
    style.background = zuda::style::Background(theme.content_bg());
    style.padding = geometry::EdgesRefinement<geometry::DefiniteLength>::all(geometry::AbsoluteLength(space));
    style.size.height = geometry::Length(height);
    // The box fills the width it is given up to 32 rems; past that, the parent's centring shares
    // out what is left.
    style.max_size.width = geometry::Length(geometry::rems(32.0f));
  }

  // From the page's top down to a centred input's bottom edge.
  const xai_chat::ConversationInputPlacement placement{
      .viewport_height = window.viewport_size().height,
      .title_bar_height = ai_chat_window_state.read(app).title_bar_height,
      .input_height = height,
  };
  Div placed = zuda::components::div().key_context(kKeyContext).stack_v().inset_0();
  input::send_on_action<xaction::Send>(placed, cx);
  {
    zuda::style::StyleRefinement& style = placed.style();
    style.position = xlayout::Position::Absolute;
    // Replaces the bottom inset set by inset_0. FlexEnd pushes the input down to that edge, so
    // this inset decides how high the input sits.
    style.inset.bottom = geometry::Length(placement.centred_top());
    style.align_items = xlayout::AlignItems::Center;
    style.justify_content = xlayout::AlignContent::FlexEnd;
  }

  // The style set by the parent goes to the section's root and leaves the placed layer and its
  // inset alone.
  return input::section_root(
      zuda::components::div().stack_v().inset_0().child(std::move(placed).child(std::move(outer))),
      xstd::SharedString("NewConversationSection"), style);
}

zuda::Entity<NewConversationInputSection> new_conversation_input_section_entity(
    zuda::Entity<xai_chat::AIChatWindowState> window_state, zuda::Entity<chat_app::AppState> app_state,
    zuda::App& app) {
  // The builder moves the captured handles out, so it must run once and before this function
  // returns.
  return app.new_entity<NewConversationInputSection>([&](zuda::Context<NewConversationInputSection>& cx) {
    return NewConversationInputSection::new_(std::move(window_state), std::move(app_state), cx);
  });
}

}  // namespace lomira_ai_chat::ai_chat::new_conversation_input_section
