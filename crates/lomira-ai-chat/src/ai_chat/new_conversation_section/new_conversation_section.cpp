/*
 * Draws the page for a new conversation as two absolute layers over one background: a heading, and
 * the input section, which is an entity of its own. A render first pushes the page's input style
 * into that entity, then measures the window's text area. The measured height becomes the heading
 * layer's gap, so the heading moves along as the input grows.
 */
#include "lomira_ai_chat/ai_chat/new_conversation_section/new_conversation_section.h"

#include <utility>

#include "lomira_ai_chat/ai_chat/xconversation_input/input_frame.h"
#include "lomira_ai_chat/app_asset_manager.h"
#include "lomira_ui/xtheme/theme.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/div.h"
#include "zuda/window/window.h"

namespace lomira_ai_chat::ai_chat::new_conversation_section {

namespace {
using zuda::components::Div;
using InputSection = new_conversation_input_section::NewConversationInputSection;

// Between the heading line and the empty line below it.
constexpr float kHeadingGapOverInput = 16.0f;
}  // namespace

NewConversationSection NewConversationSection::new_(zuda::Entity<xai_chat::AIChatWindowState> window_state,
                                                    zuda::Entity<chat_app::AppState> app_state,
                                                    zuda::Context<NewConversationSection>& cx) {
  // The input section gets a copy of window_state, and the last field then moves the original.
  // Braced initializers run in the order written, so the copy is taken first.
  return NewConversationSection{
      .style = {},
      .new_conversation_input_section =
          new_conversation_input_section::new_conversation_input_section_entity(window_state, std::move(app_state),
                                                                                cx.app()),
      .ai_chat_window_state = std::move(window_state),
  };
}

zuda::element::AnyElement NewConversationSection::render(zuda::window::Window&,
                                                         zuda::Context<NewConversationSection>& cx) {
  zuda::App& app = cx.app();
  // The input section is built with an empty style and reads that field when it renders, so the
  // style has to be written from here.
  new_conversation_input_section.update(
      app, [](InputSection& input, zuda::Context<InputSection>&) { input.style = xconversation_input::page_input_style(); });

  // An input 100 pixels high gives a gap of 116 pixels: its own height plus the constant.
  const geometry::Pixels gap =
      xconversation_input::input_height(ai_chat_window_state.read(app).conversation_input_text_area, app) +
      geometry::px(kHeadingGapOverInput);
  const auto& theme = app.global<lomira_ui::xtheme::Theme>();
  const geometry::Pixels side = theme.space_scale()[3];

  Div heading = zuda::components::div().stack_v().child(xstd::SharedString::from_static("What can I help with?"));
  {
    zuda::style::StyleRefinement& style = heading.style();
    style.padding.left = style.padding.right = geometry::DefiniteLength(geometry::AbsoluteLength(side));
    style.border_widths.bottom = geometry::AbsoluteLength(geometry::px(1.0f));
    style.border_color = theme.border_color().fade(-0.5f);
  }

  // A gap opens between children, so the line after the heading is what makes it count; with the
  // heading alone the column would have none.
  Div heading_layer = zuda::components::div()
                          .inset_0()
                          .stack_v()
                          .font_family(xstd::SharedString::from_static(kHeadingFamily))
                          .whitespace_nowrap()
                          .child(std::move(heading))
                          .child(xstd::SharedString());
  {
    zuda::style::StyleRefinement& style = heading_layer.style();
    style.position = xlayout::Position::Absolute;
    style.gap.width = style.gap.height = geometry::DefiniteLength(geometry::AbsoluteLength(gap));
    // Dereferences text without a check, so a text style must already be there when this line
    // runs.
    style.text->font_size = geometry::AbsoluteLength(geometry::rems(2.0f));
  }

  Div input_layer = zuda::components::div().inset_0().child(new_conversation_input_section);
  input_layer.style().position = xlayout::Position::Absolute;

  Div root = zuda::components::div().bg(theme.content_bg());
  root.interactivity().element_id = zuda::element::ElementId(xstd::SharedString("NewConversationSection"));
  root.interactivity().occlude_mouse();
  root.style().overflow.x = root.style().overflow.y = xlayout::Overflow::Hidden;
  // The caller's style is refined after the background and overflow, so the fields it sets win
  // over those above.
  root.refine_style_(style);
  return zuda::element::into_any_element(std::move(root).child(std::move(heading_layer)).child(std::move(input_layer)));
}

zuda::Entity<NewConversationSection> new_conversation_section_entity(
    zuda::Entity<xai_chat::AIChatWindowState> window_state, zuda::Entity<chat_app::AppState> app_state,
    zuda::App& app) {
  return app.new_entity<NewConversationSection>([&](zuda::Context<NewConversationSection>& cx) {
    return NewConversationSection::new_(std::move(window_state), std::move(app_state), cx);
  });
}

}  // namespace lomira_ai_chat::ai_chat::new_conversation_section
