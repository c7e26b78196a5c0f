/*
 * Turns a ButtonState into a div, and offers size rules that a styled button can draw on.
 * Button::render takes the state out of the button, strips a disabled one of its input listeners,
 * then layers the styles: the base first, the selected or disabled one over it, and the hover,
 * focus and active ones into their own slots. The two refine functions each take a style, fill in
 * fields from a scale by size step and hand it back, so they can be chained.
 */
#include "headless/button/button.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

#include "headless/button/button_style.h"
#include "zuda/components/svg.h"
#include "zuda/element/any_element.h"

namespace headless::button {

namespace {

using zuda::style::StyleRefinement;

// An empty refinement refined by `style`, when there is one.
StyleRefinement refined(const std::optional<StyleRefinement>& style) {
  StyleRefinement result;
  result.refine_style_option_(style);
  return result;
}

// Empties every listener slot through which a disabled button could still
// be acted on; the id, focusability and raw mouse listeners stay.
void drop_input_listeners(zuda::components::Interactivity& interactivity) {
  interactivity.on_click_reset_()
      .on_boxed_action_reset_()
      .on_drag_reset_()
      .on_drop_reset_()
      .on_hover_reset_()
      .capture_key_down_reset_()
      .capture_key_up_reset_()
      .on_modifiers_change_reset_();
}

// Sizes run from 0 to 3; a larger one takes size 3 rather than reading past
// the tables.
std::size_t size_step(std::uint8_t size) { return std::min<std::size_t>(size, 3); }

}  // namespace

// True for exactly one child that downcasts to Icon; no children, two icons, or an icon beside
// text count as ordinary content. It reads the children in place, so ask before render has taken
// them.
bool is_button_child_icon(const ButtonState& state) {
  const zuda::element::ChildList& children = *state.children;
  return children.size() == 1 && children[0].downcast<zuda::components::Icon>() != nullptr;
}

zuda::components::Div Button::render(zuda::window::Window&, zuda::app::App&) {
  ButtonState state = state_.take();
  state.style.on_style_(state.on_style);
  // Read now, because the interactivity is moved into the box below and the focus style is decided
  // after that.
  const bool focusable = state.interactivity.is_focusable();
  if (state.disabled) {
    drop_input_listeners(state.interactivity);
    // Tab passes over what cannot be acted on.
    state.interactivity.tab_stop = false;
  }

  zuda::components::Div box = zuda::components::div_from_interactivity(std::move(state.interactivity));
  box.style().refine_style_(state.style);
  zuda::components::Interactivity& interactivity = box.interactivity();

  if (!state.disabled) {
    if (focusable) interactivity.focus_style = zuda::components::StyleBox(refined(state.focused_style));
    // Runs before the copy below is made, so what it changes in the hovered style is kept; with no
    // hovered style it isn't called.
    if (state.on_hovered_style && state.hovered_style) (*state.on_hovered_style)(*state.hovered_style);
    StyleRefinement hovered = refined(state.hovered_style);
    // The selected style goes on last, so where both set a field a selected button keeps its
    // selected look under the pointer.
    if (state.selected) hovered.refine_style_option_(state.selected_style);
    interactivity.hover_style = zuda::components::StyleBox(std::move(hovered));
    if (state.selected) {
      box.style().refine_style_option_(state.selected_style);
    } else {
      interactivity.active_style = zuda::components::StyleBox(refined(state.active_style));
    }
  } else {
    box.style().refine_style_option_(state.disabled_style);
    interactivity.focus_style = zuda::components::StyleBox(refined(state.disabled_focused_style));
  }

  box.extend(state.children.take());
  return box;
}

// Sizes the button from `space`, which must reach index 6. A lone icon of size 1 is fixed to a
// square of space[4] by equal minimum and maximum; other content of size 1 gets height space[4],
// side padding space[1] and gap space[1], with no width set. Size 9 counts as 3 and uses space[6].
StyleRefinement refine_button_geometry(StyleRefinement style, const ButtonScale& space, const ButtonState& state,
                                       geometry::Pixels radius) {
  style.corner_radii = geometry::CornersRefinement<geometry::AbsoluteLength>::all(radius);
  style.stack_h_();

  const std::size_t size = size_step(state.size);
  if (is_button_child_icon(state)) {
    static constexpr std::array<std::size_t, 4> kEdge = {3, 4, 5, 6};
    const geometry::Pixels edge = space[kEdge[size]];
    style.min_size.width = style.min_size.height = edge;
    style.max_size.width = style.max_size.height = edge;
    return style;
  }
  static constexpr std::array<std::size_t, 4> kHeight = {3, 4, 5, 6};
  static constexpr std::array<std::size_t, 4> kPadding = {0, 1, 2, 3};
  static constexpr std::array<std::size_t, 4> kGap = {0, 1, 1, 2};
  style.size.height = space[kHeight[size]];
  style.padding.left = style.padding.right = space[kPadding[size]];
  style.gap.width = style.gap.height = space[kGap[size]];
  return style;
}

StyleRefinement refine_button_typography(StyleRefinement style, std::uint8_t size, const ButtonScale& font_size) {
  // Size 3 skips the fourth step.
  static constexpr std::array<std::size_t, 4> kFontSize = {0, 1, 2, 4};
  // Keeps text settings the caller already made; a new refinement is made only when there is none.
  zuda::style::TextStyleRefinement& text = style.text ? *style.text : style.text.emplace();
  text.font_size = font_size[kFontSize[size_step(size)]];
  text.white_space = zuda::style::WhiteSpace::Nowrap;
  return style;
}

}  // namespace headless::button
