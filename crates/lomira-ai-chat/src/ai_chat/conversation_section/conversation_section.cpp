/*
 * Draws a conversation as two absolutely placed layers over one background: the threads, headed by
 * a banner while the conversation is temporary, and the input. new_ builds the two child entities
 * once and subscribes to the conversation and the syntax theme state, while render reads the
 * window state afresh to place them. The layers are fitted to one another by the measured input
 * height, which render takes off the bottom of the thread layer.
 */
#include "lomira_ai_chat/ai_chat/conversation_section/conversation_section.h"

#include <utility>

#include "lomira_ai_chat/ai_chat/xconversation_input/input_frame.h"
#include "lomira_ui/xtheme/theme.h"
#include "tabler_icons/icon_element.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/div.h"
#include "zuda/window/window.h"

namespace lomira_ai_chat::ai_chat::conversation_section {

namespace {
using zuda::components::Div;
using InputSection = conversation_input_section::ConversationInputSection;

// The stripes of the temporary banner, as the renderer reads a slash
// pattern's height.
constexpr float kBannerStripes = 2040.0f * 65536.0f;

geometry::DefiniteLength rems(float count) { return geometry::DefiniteLength(geometry::rems(count)); }

// The icon and text sit in a row of their own, because the banner itself is a column: that centres
// its child across the full width, while the icon and text must stand side by side.
Div temporary_banner(const lomira_ui::xtheme::Theme& theme) {
  Div row = zuda::components::div()
                .child(tabler_icons::Icon::GhostFilled)
                .child(xstd::SharedString::from_static("Temporary conversation will not be saved."));
  {
    zuda::style::StyleRefinement& style = row.style();
    style.display = xlayout::Display::Flex;
    style.flex_direction = xlayout::FlexDirection::Row;
    style.align_items = xlayout::AlignItems::Center;
    style.gap.width = style.gap.height = rems(0.5f);
  }
  Div banner = zuda::components::div().w_full().child(std::move(row));
  zuda::style::StyleRefinement& style = banner.style();
  style.background = zuda::style::Background(zuda::style::SlashPattern{theme.title_bar_bg(), kBannerStripes});
  style.border_widths.bottom = geometry::AbsoluteLength(geometry::px(1.0f));
  style.border_color = theme.border_color();
  style.padding = geometry::EdgesRefinement<geometry::DefiniteLength>::all(rems(0.5f));
  style.display = xlayout::Display::Flex;
  style.flex_direction = xlayout::FlexDirection::Column;
  style.align_items = xlayout::AlignItems::Center;
  return banner;
}
}  // namespace

ConversationSection ConversationSection::new_(zuda::Entity<xai_chat::AIChatWindowState> window_state,
                                              zuda::Entity<chat_app::AppState> app_state,
                                              zuda::Context<ConversationSection>& cx) {
  zuda::App& app = cx.app();
  // Both handles are taken out before app_state is moved into the input below; after that move it
  // must not be read here.
  const auto syntax_themes = app_state.read(app).syntax_theme_state_entity;
  const auto conversation = window_state.read(app).conversation_entity;
  auto threads = app.new_entity<threads_section::ThreadsSection>([&](zuda::Context<threads_section::ThreadsSection>& cx) {
    return threads_section::ThreadsSection(window_state, app_state, cx);
  });
  auto input = conversation_input_section::conversation_input_section_entity(window_state, std::move(app_state), app);
  // Set once: the page's render reads nothing of the cached input, so that
  // what notifies the input alone draws the input alone.
  input.update(app, [](InputSection& section, zuda::Context<InputSection>&) {
    section.style = xconversation_input::page_input_style();
  });
  std::vector<zuda::Subscription> subscriptions;
  // A notification from either entity is passed on as one of this section's own, so the section is
  // drawn again when the conversation or the syntax theme state reports a change.
  subscriptions.push_back(cx.on_notify_entity(conversation, zuda::entity::propagate_notify_entity));
  subscriptions.push_back(cx.on_notify_entity(syntax_themes, zuda::entity::propagate_notify_entity));
  return ConversationSection{
      .style = {},
      .threads_section = std::move(threads),
      .conversation_input_section = std::move(input),
      .ai_chat_window_state = std::move(window_state),
      .subscriptions = std::move(subscriptions),
  };
}

zuda::element::AnyElement ConversationSection::render(zuda::window::Window&, zuda::Context<ConversationSection>& cx) {
  zuda::App& app = cx.app();
  const xai_chat::AIChatWindowState& window_state = ai_chat_window_state.read(app);
  // Measured anew on each render from the text area, so the inset below matches the input's height
  // at that time.
  const geometry::Pixels input_height = xconversation_input::input_height(window_state.conversation_input_text_area, app);
  const bool is_temporary = window_state.conversation_entity.read(app).is_temporary;
  const auto& theme = app.global<lomira_ui::xtheme::Theme>();

  Div threads = zuda::components::div().inset_0();
  {
    zuda::style::StyleRefinement& style = threads.style();
    style.position = xlayout::Position::Absolute;
    // With an input 120 px high, the thread layer ends 120 px above the section's bottom edge, so
    // its last lines are not hidden behind the input.
    style.inset.bottom = geometry::Length(input_height);
    style.display = xlayout::Display::Flex;
    style.flex_direction = xlayout::FlexDirection::Column;
  }
  // Added before the threads, as the layer is a column and its first child comes out on top.
  if (is_temporary) threads.child_(temporary_banner(theme));
  threads.child_(threads_section);

  Div input_layer = zuda::components::div().inset_0().child(
      conversation_input_section::cached_conversation_input(conversation_input_section));
  // Lets the zero insets stretch this layer over the section; in normal flow it would take up
  // space of its own instead of lying over the threads.
  input_layer.style().position = xlayout::Position::Absolute;

  Div outer = zuda::components::div().bg(theme.content_bg());
  outer.refine_style_(style);
  // Set after the caller's style is merged in, so a minimum width given there is replaced by 32
  // rem. The background is set before the merge, and the caller's style can override it.
  outer.style().min_size.width = geometry::Length(geometry::rems(32.0f));
  return zuda::element::into_any_element(std::move(outer).child(std::move(threads)).child(std::move(input_layer)));
}

zuda::Entity<ConversationSection> conversation_section_entity(zuda::Entity<xai_chat::AIChatWindowState> window_state,
                                                              zuda::Entity<chat_app::AppState> app_state,
                                                              zuda::App& app) {
  // The builder refers to the parameters and moves them out, so it has to run once and before this
  // function returns.
  return app.new_entity<ConversationSection>([&](zuda::Context<ConversationSection>& cx) {
    return ConversationSection::new_(std::move(window_state), std::move(app_state), cx);
  });
}

}  // namespace lomira_ai_chat::ai_chat::conversation_section
