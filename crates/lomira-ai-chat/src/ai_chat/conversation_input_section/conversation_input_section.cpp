/*
 * Draws the conversation input as a view laid over the page. Creation takes the text area from the
 * window state, builds one model select that is kept between frames, and subscribes to prompts and
 * attachments. Each render configures the text area, builds the input frame, and threads it
 * through three animators held in the window state, from width to border to top, before wrapping
 * the last in the section root. The enter binding has to be registered for the key context that
 * render puts on its outer element.
 */
#include "lomira_ai_chat/ai_chat/conversation_input_section/conversation_input_section.h"

#include <utility>

#include "lomira_ai_chat/ai_chat/xconversation_input/input_frame.h"
#include "lomira_ai_chat/ai_chat/xconversation_input/input_section.h"
#include "lomira_ui/xtheme/theme.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/div.h"
#include "zuda/window/window.h"

namespace lomira_ai_chat::ai_chat::conversation_input_section {

namespace input = xconversation_input;
using zuda::components::Div;

namespace xaction {

// Turns Enter into the Send action inside kKeyContext; render handles that action on the element
// carrying the same context.
void init(zuda::App& app) { input::bind_enter<Send>(kKeyContext, app); }

}  // namespace xaction

// The text area belongs to the window state and is shared by handle, so its contents do not depend
// on this view's lifetime.
ConversationInputSection ConversationInputSection::new_(zuda::Entity<xai_chat::AIChatWindowState> window_state,
                                                        zuda::Entity<chat_app::AppState> app_state,
                                                        zuda::Context<ConversationInputSection>& cx) {
  zuda::App& app = cx.app();
  zuda::Entity<headless::text_area::TextArea> input = window_state.read(app).conversation_input_text_area;
  zuda::model::VecEntity<xmodels::Prompt> prompts = app_state.read(app).prompt_vec_entity;
  // Starts without a thread, since render supplies the id before drawing it. The builder captures
  // by reference and passes copies of both handles, which are still needed below.
  zuda::Entity<ProviderModelSelect> select = app.new_entity<ProviderModelSelect>(
      [&](zuda::Context<ProviderModelSelect>& select_cx) {
        return ProviderModelSelect::new_(std::nullopt, window_state, app_state, select_cx);
      });
  // Members are initialized in the order written, so the subscriptions and the select are set up
  // before the last two lines move the handles away. Moving those fields ahead of the
  // subscriptions would leave empty handles to observe.
  return ConversationInputSection{
      .style = {},
      .subscriptions = input::observe_prompts_and_attachments(window_state, app_state, cx),
      .input = std::move(input),
      .provider_model_select = std::move(select),
      .prompts = std::move(prompts),
      .ai_chat_window_state = std::move(window_state),
      .app_state = std::move(app_state),
  };
}

// Built anew on each call from the current state, so a caller should take one and use it for the
// whole frame.
xconversation_input::InputSource ConversationInputSection::source(const zuda::App& app) const {
  return input::InputSource::stored(input, ai_chat_window_state, app_state, app);
}

// Builds from the inside out: the finished input goes into the width animator, which becomes the
// child of the border box, which in turn goes into the top box.
zuda::element::AnyElement ConversationInputSection::render(zuda::window::Window& window,
                                                           zuda::Context<ConversationInputSection>& cx) {
  zuda::App& app = cx.app();
  // Comes before input_height reads the same text area, so the height is worked out with this
  // frame's configuration in place.
  input::configure_input_text_area(input, app);
  const auto& theme = app.global<lomira_ui::xtheme::Theme>();
  // Index 1 is the second step of the theme's scale; it pads the left and right sides only.
  const geometry::Pixels space = theme.space_scale()[1];

  Div outer = zuda::components::div().key_context(kKeyContext).border_0().stack_v();
  // Attached to the element that has the key context, where the bound action is dispatched.
  input::send_on_action<xaction::Send>(outer, cx);
  {
    zuda::style::StyleRefinement& style = outer.style();
    style.padding.left = style.padding.right = geometry::DefiniteLength(geometry::AbsoluteLength(space));
    style.size.height = geometry::Length(input::input_height(input, app));
  }
  const input::InputSource source = this->source(app);
  // The kept select, told which thread it shows.
  const auto add_model_select = [&](Div& actions, zuda::App& app) {
    // Repeated on each call because the select outlives the frame while the thread it should show
    // can change.
    provider_model_select.update(app, [&](ProviderModelSelect& select, zuda::Context<ProviderModelSelect>&) {
      select.thread_id = source.stored_thread_id();
    });
    actions.child_(provider_model_select);
  };
  outer = std::move(outer).child(
      input::input_frame(source, add_model_select, geometry::DefiniteLength(geometry::rems(0.5f)), window, app));

  const xai_chat::ConversationInputAnimator& animators = ai_chat_window_state.read(app).conversation_input_animator;
  // emplace replaces the element left from the previous frame. The move empties outer, so
  // everything that belongs on it must be added above this point.
  animators.width_animator.update(app, [&](xai_chat::ConversationInputWidthAnimator& width, auto&) {
    width.element.emplace(std::move(outer));
  });
  animators.border_animator.update(app, [&](xai_chat::ConversationInputSectionBorderAnimator& border, auto&) {
    // Refers to the width animator by handle, so the border box holds the animated view and not
    // the input element directly.
    Div box = zuda::components::div().w_full().stack_v().child(animators.width_animator);
    box.style().background = zuda::style::Background(theme.content_bg());
    border.element.emplace(std::move(box));
  });
  animators.top_animator.update(app, [&](xai_chat::ConversationInputSectionTopAnimator& top, auto&) {
    Div box = zuda::components::div().stack_v().child(animators.border_animator);
    box.style().background = zuda::style::Background(theme.content_bg());
    box.style().align_items = xlayout::AlignItems::Center;
    box.style().justify_content = xlayout::AlignContent::FlexStart;
    top.element.emplace(std::move(box));
  });

  // Over the whole page; filling the box the page gives it, when cached.
  return input::section_root(zuda::components::div().inset_0().size_full().child(animators.top_animator),
                             xstd::SharedString("ConversationInputSection"), style);
}

// Lets the page reuse the view's earlier output. A cached view is placed by the style given here,
// so this must describe the same area that render fills.
zuda::element::AnyView cached_conversation_input(zuda::Entity<ConversationInputSection> section) {
  // Built on the first call and shared by later ones; it is const because they all point to the
  // same object. Absolute position with 0 px on all four edges stretches the view over its
  // containing box.
  static const auto over_the_page = [] {
    auto style = std::make_shared<zuda::style::StyleRefinement>();
    style->position = xlayout::Position::Absolute;
    style->inset = geometry::EdgesRefinement<geometry::Length>::all(geometry::px(0.0f));
    return std::shared_ptr<const zuda::style::StyleRefinement>(std::move(style));
  }();
  return zuda::element::AnyView(std::move(section)).cached(over_the_page);
}

zuda::Entity<ConversationInputSection> conversation_input_section_entity(
    zuda::Entity<xai_chat::AIChatWindowState> window_state, zuda::Entity<chat_app::AppState> app_state,
    zuda::App& app) {
  // The handles are moved inside a builder that captures them by reference, so it can run just
  // once.
  return app.new_entity<ConversationInputSection>([&](zuda::Context<ConversationInputSection>& cx) {
    return ConversationInputSection::new_(std::move(window_state), std::move(app_state), cx);
  });
}

}  // namespace lomira_ai_chat::ai_chat::conversation_input_section
