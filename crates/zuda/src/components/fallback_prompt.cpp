/*
 * Builds a prompt as ordinary elements: a panel with a message, an optional detail and one button
 * for each answer, centred over a tinted layer. The entry function creates the view with its own
 * copies of the texts and answers and attaches it to the prompt handle. Rendering builds the tree
 * anew from those copies, and a click emits a response holding the answer's index, which is how
 * the choice leaves the view.
 */
#include "zuda/components/fallback_prompt.h"

#include "zuda/app/app_templates.h"
#include "zuda/entity/context.h"
#include "zuda/mouse/mouse_event.h"
#include "zuda/window/window.h"

namespace zuda::components {

namespace {

using components::Div;
using components::div;
using geometry::Length;
using geometry::px;
using geometry::Rems;

// Fills its parent from the top-left corner, above the content before it.
Div covering() {
  Div layer = div();
  style::StyleRefinement& style = layer.style();
  style.position = style::Position::Absolute;
  style.inset.top = Length(px(0));
  style.inset.left = Length(px(0));
  style.size.width = Length(geometry::relative(1.0f));
  style.size.height = Length(geometry::relative(1.0f));
  return layer;
}

// A flex line of `direction` that spreads its children with equal space around each.
Div spread(Div line, style::FlexDirection direction) {
  style::StyleRefinement& style = line.style();
  style.display = style::Display::Flex;
  style.flex_direction = direction;
  style.justify_content = style::AlignContent::SpaceAround;
  return line;
}

Div full_width_row() {
  // The full width is what lets the equal spacing centre a single child: a panel 288 wide in a row
  // of 400 gets 56 on each side.
  Div row = spread(div(), style::FlexDirection::Row);
  row.style().size.width = Length(geometry::relative(1.0f));
  return row;
}

void clip_both_axes(style::StyleRefinement& style) {
  style.overflow.x = style::Overflow::Hidden;
  style.overflow.y = style::Overflow::Hidden;
}

// Replaces the whole text refinement, so text settings made earlier on the same style are lost.
void small_text(style::StyleRefinement& style) {
  style::TextStyleRefinement text;
  text.font_size = geometry::AbsoluteLength(Rems(0.875f));
  style.text = text;
}

}  // namespace

Div FallbackPromptRenderer::render(window::Window&, entity::Context<FallbackPromptRenderer>& cx) {
  Div panel = div().focusable(focus_);
  {
    style::StyleRefinement& style = panel.style();
    style.mouse_cursor = style::CursorStyle::Arrow;
    style.size.width = Length(Rems(18.0f));
    style.background = style::Background(color::white());
    const geometry::AbsoluteLength radius(Rems(0.5f));
    style.corner_radii = {radius, radius, radius, radius};
    // Keeps content from being drawn past the panel's edges.
    clip_both_axes(style);
    const geometry::DefiniteLength padding(Rems(0.75f));
    style.padding = {padding, padding, padding, padding};
  }

  Div message = div();
  clip_both_axes(message.style());
  // child() is called on a moved div and returns it, so the result has to be stored back in the
  // panel before the next row is added.
  panel = std::move(panel).child(full_width_row().child(std::move(message).child(xstd::SharedString(message_))));

  // Without a detail the row is left out altogether, so its bottom margin leaves no gap.
  if (detail_) {
    Div row = full_width_row();
    small_text(row.style());
    row.style().margin.bottom = Length(Rems(0.5f));
    panel = std::move(panel).child(std::move(row).child(div().child(xstd::SharedString(*detail_))));
  }

  for (std::size_t index = 0; index < answers_.size(); ++index) {
    Div button = spread(div(), style::FlexDirection::Row);
    // Refers into the button, so it must not be used once the button is moved into the panel
    // below.
    style::StyleRefinement& style = button.style();
    const geometry::AbsoluteLength border(px(1));
    style.border_widths = {border, border, border, border};
    style.border_color = color::opaque_grey(0.2f, 0.5f);
    style.margin.top = Length(Rems(0.25f));
    const geometry::AbsoluteLength radius(Rems(0.125f));
    style.corner_radii = {radius, radius, radius, radius};
    style.mouse_cursor = style::CursorStyle::PointingHand;
    small_text(style);
    // The index is both the button's element id, unique among its siblings, and the response sent
    // on a click, so buttons must keep the order of the answers. It is captured by value because
    // the callback runs long after the loop.
    panel = std::move(panel).child(
        std::move(button)
            .child(answers_[index].label)
            .stateful(element::ElementId(index))
            .on_click(cx.new_action_callback(
                [index](FallbackPromptRenderer&, const mouse::ClickEvent&, window::Window&,
                        entity::Context<FallbackPromptRenderer>& cx) { cx.emit(prompt::PromptResponse{index}); })));
  }

  Div backdrop = covering();
  backdrop.style().background = style::Background(color::opaque_grey(0.5f, 0.6f));
  // The column spaces the row evenly from top to bottom and the row does the same for the panel
  // from left to right, so together they centre it.
  Div centring = spread(covering(), style::FlexDirection::Column);
  // The two layers are sized relative to the root, so it has to fill its own parent.
  Div root = div();
  root.style().size.width = Length(geometry::relative(1.0f));
  root.style().size.height = Length(geometry::relative(1.0f));
  // The backdrop goes in first so that it lies beneath the panel.
  return std::move(root)
      .child(std::move(backdrop))
      .child(std::move(centring).child(full_width_row().child(std::move(panel))));
}

// The prompt level is ignored, so every level looks the same.
prompt::RenderablePromptHandle fallback_prompt(windowing::PromptLevel, std::string_view message, std::optional<std::string_view> detail,
                                       std::span<const windowing::PromptButton> answers, prompt::PromptHandle handle,
                                       window::Window& window, app::App& app) {
  // The message and detail arrive as views into the caller's memory; the view outlives this call
  // and therefore takes copies.
  const entity::Entity<FallbackPromptRenderer> view =
      app.new_entity<FallbackPromptRenderer>([&](entity::Context<FallbackPromptRenderer>& cx) {
        return FallbackPromptRenderer(std::string(message),
                                      detail ? std::optional<std::string>(*detail) : std::nullopt,
                                      {answers.begin(), answers.end()}, cx.app().new_focus_handle());
      });
  return std::move(handle).with_view(view, window, app);
}

}  // namespace zuda::components
