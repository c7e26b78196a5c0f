#pragma once

// TextArea: the multi-line text input. Like the TextField it wraps a
// TextInput entity, shares its TextInputState and emits again whatever the
// inner input emits; it marks the state multi-line (the element wraps at
// its width and the box gets a scrollbar over the whole text) and adds the
// TextAreaLike operations over its own TextAreaState switches.
//
// Each frame it renders the input's box (text_input_box.h); while enabled
// the handlers of Up, Down, PageUp, PageDown, SelectUp, SelectDown, Paste,
// Enter, ShiftEnter and SecondaryEnter, in that order; then the element,
// which notifies the area's entity when the row count changes: what sizes
// itself by the rows reads the area, so a caret blink or a key that keeps
// the rows notifies only the input. An edit lays its text out at once, so
// an edit of the inner input (the input method's text) that changes the
// row count from the one the area last rendered notifies the area then.

#include <concepts>
#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

#include "geometry/pixels.h"
#include "headless/text_area/text_area_like.h"
#include "headless/text_field/text_field.h"
#include "headless/text_input/text_input.h"
#include "headless/text_input/text_input_like.h"
#include "headless/text_input/text_input_state.h"
#include "xsystem/xtext/text_cursor.h"
#include "xsystem/xtext/text_selection.h"
#include "zuda/components/div.h"
#include "zuda/element/any_view.h"
#include "zuda/entity/context.h"
#include "zuda/entity/entity.h"
#include "zuda/event/event_emitter.h"
#include "zuda/focus/focus_handle.h"
#include "zuda/style/style.h"
#include "zuda/subscription/subscription.h"

namespace headless::text_area {

class TextArea : public text_input::TextInputLike<TextArea>, public TextAreaLike<TextArea> {
 public:
  static constexpr std::string_view type_name = "headless::components::text_area::text_area::TextArea";
  static constexpr std::string_view kLogTarget = "headless::components::text_area::text_area";
  using Events = zuda::event::Emits<text_input::TextInputEvent>;

  // Over a new state and TextInput of `window`.
  static TextArea new_(zuda::window::Window& window, zuda::entity::Context<TextArea>& cx);
  // Over `text_input`'s state, made multi-line, its events emitted again by
  // the area; every enter key inserts a line feed.
  static TextArea new_from_text_input_entity(zuda::entity::Entity<text_input::TextInput> text_input,
                                             zuda::entity::Context<TextArea>& cx);

  const text_input::SharedTextInputState& state() const { return state_; }
  const TextAreaStateCell& area_state() const { return area_state_; }
  const zuda::entity::Entity<xsystem::xtext::TextCursor>& text_cursor_entity() const { return text_cursor_; }
  xsystem::xtext::SharedTextSelection text_selection() const { return text_selection_; }
  zuda::focus::FocusHandle focus_handle() const { return state_ref()->focus_handle; }
  const zuda::entity::Entity<text_input::TextInput>& text_input() const { return text_input_; }

  zuda::components::Div render(zuda::window::Window& window, zuda::entity::Context<TextArea>& cx);

 private:
  TextArea(text_input::SharedTextInputState state, zuda::entity::Entity<text_input::TextInput> text_input,
           std::vector<zuda::subscription::Subscription> subscriptions);

  text_input::SharedTextInputState state_;
  TextAreaStateCell area_state_;
  zuda::entity::Entity<text_input::TextInput> text_input_;
  std::vector<zuda::subscription::Subscription> subscriptions_;
  std::size_t rendered_rows_ = 0;
  zuda::entity::Entity<xsystem::xtext::TextCursor> text_cursor_;
  xsystem::xtext::SharedTextSelection text_selection_;
};

// A new TextArea of `window`.
zuda::entity::Entity<TextArea> text_area_entity(zuda::window::Window& window, zuda::app::App& app);

// The area as a cached view of its own, one leaf as wide as its parent and
// as tall as its box is at its row count now (the rows times the line
// height in `window`'s text style, with its style's padding and borders
// above and below): a caret blink draws the area alone and replays what is
// around it. What places it reads the area, which the row count notifies,
// so it places it again at its new height.
zuda::element::AnyView cached_text_area(zuda::entity::Entity<TextArea> text_area, const zuda::window::Window& window,
                                        const zuda::app::App& app);

// Corners of `radius`, filling its parent; padding by the size step (each
// 1 px less, for the border): sides 1.5 × space[0], 1.5 × space[0],
// space[1], space[2]; top and bottom space[0], space[0], 1.5 × space[0],
// space[1]. The height follows from the row count.
zuda::style::StyleRefinement refine_text_area_geometry(zuda::style::StyleRefinement style,
                                                       const text_input::SharedTextInputState& state,
                                                       const text_field::Scale& space, geometry::Pixels radius);

// What a skin implements for an area's geometry; its colours and text are
// the field's traits (text_field.h).
template <typename T, typename Theme>
concept TextAreaGeometry = requires(const T& skin, zuda::style::StyleRefinement style,
                                    const text_input::SharedTextInputState& state, const Theme& theme) {
  { skin.refine_text_area_geometry(std::move(style), state, theme) } -> std::same_as<zuda::style::StyleRefinement>;
};

}  // namespace headless::text_area
