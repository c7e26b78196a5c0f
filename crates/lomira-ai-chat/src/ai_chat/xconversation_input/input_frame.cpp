#include "lomira_ai_chat/ai_chat/xconversation_input/input_frame.h"

#include <utility>

#include "headless/text_input/text_input_viewport.h"
#include "zuda/element/any_view_element.h"
#include "lomira_ai_chat/ai_chat/xconversation_input/xbutton.h"
#include "lomira_ai_chat/xai_chat/conversation_input_animator.h"
#include "lomira_ui/xtheme/theme.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"

namespace lomira_ai_chat::ai_chat::xconversation_input {

namespace {
using TextArea = headless::text_area::TextArea;
constexpr std::size_t kMaxRows = 5;

geometry::DefiniteLength rems(float count) { return geometry::DefiniteLength(geometry::rems(count)); }
}  // namespace

std::size_t input_row_count(const zuda::Entity<TextArea>& text_area, const zuda::App& app) {
  return headless::text_input::compute_row_count(*text_area.read(app).state_ref());
}

geometry::Pixels input_height(const zuda::Entity<TextArea>& text_area, const zuda::App& app) {
  return xai_chat::conversation_input_height(input_row_count(text_area, app));
}

void configure_input_text_area(const zuda::Entity<TextArea>& text_area, zuda::App& app) {
  text_area.update(app, [](TextArea& area, zuda::Context<TextArea>&) {
    {
      auto state = area.state_ref_mut();
      state->placeholder = xstd::SharedString::from_static("Your message");
      state->max_rows = kMaxRows;
    }
    {
      auto keys = area.area_state_ref_mut();
      keys->enter = false;
      keys->secondary_enter = false;
    }
    area.on_style_([](zuda::style::StyleRefinement& style) {
      style.size.width = geometry::Length(geometry::DefiniteLength::fraction(1.0f));
      style.padding.left = style.padding.right = rems(0.5f);
    });
    zuda::focus::FocusHandle handle = area.focus_handle();
    handle.tab_index_(kInputTabIndex).tab_stop_(true);
  });
}

zuda::components::Div input_frame(zuda::components::Div top_row, zuda::Entity<TextArea> text_area,
                                  zuda::components::Div bottom_row, const zuda::window::Window& window,
                                  const zuda::App& app) {
  const auto& theme = app.global<lomira_ui::xtheme::Theme>();
  zuda::components::Div frame = zuda::components::div().w_full().shadow_md().border_1().stack_v();
  zuda::style::StyleRefinement& style = frame.style();
  style.corner_radii.top_left = style.corner_radii.top_right = style.corner_radii.bottom_left =
      style.corner_radii.bottom_right = geometry::AbsoluteLength(geometry::rems(1.0f));
  style.border_color = theme.border_color();
  style.background = zuda::style::Background(theme.content_bg());
  style.align_items = xlayout::AlignItems::FlexStart;
  style.gap.width = style.gap.height = rems(0.75f);
  style.padding.top = style.padding.bottom = style.padding.left = style.padding.right = rems(0.75f);
  return std::move(frame)
      .child(std::move(top_row))
      .child(headless::text_area::cached_text_area(std::move(text_area), window, app))
      .child(std::move(bottom_row));
}

zuda::components::Div bottom_row(zuda::element::AnyElement actions, zuda::element::AnyElement send) {
  zuda::components::Div row = zuda::components::div().w_full().stack_h();
  zuda::style::StyleRefinement& style = row.style();
  style.gap.width = style.gap.height = rems(1.0f);
  style.justify_content = xlayout::AlignContent::SpaceBetween;
  return std::move(row).child(std::move(actions)).child(std::move(send));
}

zuda::style::StyleRefinement page_input_style() {
  zuda::style::StyleRefinement style;
  style.padding.top = style.padding.bottom = rems(0.75f);
  style.padding.left = style.padding.right = rems(1.25f);
  style.size.width = geometry::Length(geometry::DefiniteLength::fraction(1.0f));
  return style;
}

}  // namespace lomira_ai_chat::ai_chat::xconversation_input
