/*
 * Wraps a shared text input entity as a single-line field. Construction takes the input's state
 * and passes the input's events and notifications on through the field. Rendering copies the
 * window's text style into the state, builds the input box around the text element and attaches
 * the field's own paste, which keeps pasted text on one line. The refine functions turn the
 * state's size step into padding, height, font size and line height by looking up indexes into the
 * caller's scales.
 */
#include "headless/text_field/text_field.h"

#include <algorithm>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "geometry/definite_length.h"
#include "headless/text_input/text_input_actions.h"
#include "headless/text_input/text_input_box.h"
#include "headless/text_input/text_input_element.h"
#include "xlog/xlog.h"
#include "zuda/app/app_templates.h"
#include "zuda/clipboard/clipboard_item.h"
#include "zuda/element/parental.h"
#include "zuda/event/propagate.h"
#include "zuda/window/window.h"

namespace headless::text_field {

// The cursor and selection are read through state_, as the parameter is already moved from. state_
// must therefore be declared ahead of them in the class.
TextField::TextField(text_input::SharedTextInputState state, zuda::entity::Entity<text_input::TextInput> text_input,
                     zuda::subscription::Subscription subscription)
    : state_(std::move(state)),
      text_input_(std::move(text_input)),
      subscription_(std::move(subscription)),
      text_cursor_(state_->borrow()->text_cursor),
      text_selection_(state_->borrow()->text_selection) {}

TextField TextField::new_(zuda::window::Window& window, zuda::entity::Context<TextField>& cx) {
  return new_from_entity(text_input::text_input_entity(window, cx), cx);
}

TextField TextField::new_from_entity(zuda::entity::Entity<text_input::TextInput> text_input,
                                     zuda::entity::Context<TextField>& cx) {
  // Fetched before text_input is moved into the new field; the shared state then serves both the
  // field and the input.
  text_input::SharedTextInputState state = text_input.read(cx).state();
  zuda::subscription::Subscription subscription =
      zuda::event::propagate_notify_entity_event<text_input::TextInputEvent>(cx, text_input, cx.entity());
  return TextField(std::move(state), std::move(text_input), std::move(subscription));
}

void TextField::paste(zuda::window::Window& window, zuda::entity::Context<TextField>& cx) {
  XLOG_DEBUG_T(kLogTarget, "paste");
  const std::optional<zuda::clipboard::ClipboardItem> item = cx.app().read_from_clipboard();
  // Nothing on the clipboard leaves the text and selection as they are.
  if (!item) return;
  std::string text = item->text().value_or(std::string());
  // A field has one line, so line feeds turn into spaces: "a\nb" is inserted as "a b", with its
  // length unchanged.
  std::ranges::replace(text, '\n', ' ');
  // No explicit range is given, which leaves the place of insertion to replace_text_in_range.
  replace_text_in_range(std::nullopt, text, window, cx);
}

zuda::components::Div TextField::render(zuda::window::Window& window, zuda::entity::Context<TextField>& cx) {
  // The state is borrowed mutably here and read again on the next line; each borrow is a temporary
  // that ends with its own statement, so the two don't overlap.
  text_input::compute_text_style_from_window(*state_ref_mut(), window);
  zuda::components::Div box = text_input::render_text_input(*state_ref(), cx);
  box = std::move(box).child(text_input::TextInputElement(text_input_));
  // Attached through a weak handle, so the box's handler doesn't keep the field alive.
  text_input::detail::on_view_action<text_input::xaction::Paste>(box, cx.weak_entity(), &TextField::paste);
  return box;
}

zuda::entity::Entity<TextField> text_field_entity(zuda::window::Window& window, zuda::app::App& app) {
  return app.new_entity<TextField>(
      [&](zuda::entity::Context<TextField>& cx) { return TextField::new_(window, cx); });
}

namespace {
// Index into a scale by the size step, clamped to the four steps.
std::size_t step_of(const text_input::SharedTextInputState& state) {
  return std::min<std::size_t>(state->borrow()->size, 3);
}
}  // namespace

zuda::style::StyleRefinement refine_text_field_geometry(zuda::style::StyleRefinement style,
                                                        const text_input::SharedTextInputState& state,
                                                        const Scale& space, geometry::Pixels radius) {
  // These tables hold indexes into the spacing scale, not lengths. Size 0 takes space[1] for
  // padding and space[3] for height; size 2 takes space[2] and space[5]. The scale must therefore
  // reach index 6.
  constexpr std::array<std::size_t, 4> kPadding{1, 1, 2, 2};
  constexpr std::array<std::size_t, 4> kHeight{3, 4, 5, 6};
  const std::size_t step = step_of(state);
  style.corner_radii = geometry::CornersRefinement<geometry::AbsoluteLength>::all(radius);
  style.display = zuda::style::Display::Flex;
  style.align_items = zuda::style::AlignItems::Center;
  style.size.width = style.size.height = geometry::Length(geometry::relative(1.0f));
  style.padding.left = style.padding.right = geometry::DefiniteLength(space[kPadding[step]]);
  // Equal minimum and maximum pin the height to the scale, overriding the 100 percent height set
  // above.
  style.min_size.height = style.max_size.height = geometry::Length(space[kHeight[step]]);
  return style;
}

zuda::style::StyleRefinement refine_text_field_typography(zuda::style::StyleRefinement style,
                                                          const text_input::SharedTextInputState& state,
                                                          const Scale& font_size, const Scale& line_height) {
  constexpr std::array<std::size_t, 4> kFontSize{0, 1, 2, 3};
  // Two neighbouring sizes share a line height: size 2 uses font_size[2] with line_height[1], and
  // size 3 uses font_size[3] with the same line height.
  constexpr std::array<std::size_t, 4> kLineHeight{0, 0, 1, 1};
  const std::size_t step = step_of(state);
  // Created just when absent, so text settings already in the style, such as a color, survive.
  if (!style.text) style.text.emplace();
  style.text->font_size = geometry::AbsoluteLength(font_size[kFontSize[step]]);
  style.text->line_height = geometry::DefiniteLength(line_height[kLineHeight[step]]);
  return style;
}

}  // namespace headless::text_field
