#pragma once

// TextField: the single-line text input the application and the skins
// place. It holds no text of its own: it wraps a TextInput entity and
// shares its TextInputState, so the field, the inner input (which answers
// the input method) and the element that draws the text read and write
// one state. Everything the inner input emits, the field emits again, so a
// subscriber of the field hears typing, focus and blur as well as the
// field's own edits, each once.
//
// Each frame it renders the input's box (text_input_box.h), the element,
// and its Paste handler, which is there even while disabled (a disabled
// box has no key context for a key to reach it, and a replacement in a
// disabled input changes nothing). A field has no handler for the area's
// actions (up, down, paging, enter): they go on to its ancestors.

#include <array>
#include <concepts>
#include <string_view>
#include <utility>

#include "geometry/pixels.h"
#include "headless/text_input/text_input.h"
#include "headless/text_input/text_input_like.h"
#include "headless/text_input/text_input_state.h"
#include "xsystem/xtext/text_cursor.h"
#include "xsystem/xtext/text_selection.h"
#include "zuda/components/div.h"
#include "zuda/entity/context.h"
#include "zuda/entity/entity.h"
#include "zuda/event/event_emitter.h"
#include "zuda/focus/focus_handle.h"
#include "zuda/style/style.h"
#include "zuda/subscription/subscription.h"

namespace headless::text_field {

class TextField : public text_input::TextInputLike<TextField> {
 public:
  static constexpr std::string_view type_name = "headless::components::text_field::text_field::TextField";
  static constexpr std::string_view kLogTarget = "headless::components::text_field::text_field";
  using Events = zuda::event::Emits<text_input::TextInputEvent>;

  // Over a new state and TextInput of `window`.
  static TextField new_(zuda::window::Window& window, zuda::entity::Context<TextField>& cx);
  // Over `text_input`'s state, its events emitted again by the field.
  static TextField new_from_entity(zuda::entity::Entity<text_input::TextInput> text_input,
                                   zuda::entity::Context<TextField>& cx);

  const text_input::SharedTextInputState& state() const { return state_; }
  const zuda::entity::Entity<xsystem::xtext::TextCursor>& text_cursor_entity() const { return text_cursor_; }
  xsystem::xtext::SharedTextSelection text_selection() const { return text_selection_; }
  zuda::focus::FocusHandle focus_handle() const { return state_ref()->focus_handle; }
  const zuda::entity::Entity<text_input::TextInput>& text_input() const { return text_input_; }

  // The clipboard's text over the current range, each line feed turned
  // into a space (nothing else changes); an empty clipboard: nothing.
  void paste(zuda::window::Window& window, zuda::entity::Context<TextField>& cx);

  zuda::components::Div render(zuda::window::Window& window, zuda::entity::Context<TextField>& cx);

 private:
  TextField(text_input::SharedTextInputState state, zuda::entity::Entity<text_input::TextInput> text_input,
            zuda::subscription::Subscription subscription);

  text_input::SharedTextInputState state_;
  zuda::entity::Entity<text_input::TextInput> text_input_;
  zuda::subscription::Subscription subscription_;
  zuda::entity::Entity<xsystem::xtext::TextCursor> text_cursor_;
  xsystem::xtext::SharedTextSelection text_selection_;
};

// A new TextField of `window`.
zuda::entity::Entity<TextField> text_field_entity(zuda::window::Window& window, zuda::app::App& app);

//-----------------------------------------------------------------------------
// The skins' sizing, by the state's size step (0 to 3) over the theme's
// nine-step scales.
//-----------------------------------------------------------------------------

using Scale = std::array<geometry::Pixels, 9>;

// Corners of `radius`; a centred flex row filling its parent; side padding
// space[1], [1], [2], [2] and a fixed height space[3], [4], [5], [6].
zuda::style::StyleRefinement refine_text_field_geometry(zuda::style::StyleRefinement style,
                                                        const text_input::SharedTextInputState& state,
                                                        const Scale& space, geometry::Pixels radius);

// Font size font[0], [1], [2], [3] on a line of line[0], [0], [1], [1].
zuda::style::StyleRefinement refine_text_field_typography(zuda::style::StyleRefinement style,
                                                          const text_input::SharedTextInputState& state,
                                                          const Scale& font_size, const Scale& line_height);

//-----------------------------------------------------------------------------
// What a skin implements to style a field: one refinement each of its
// geometry, its colours, its text and its placeholder's text, from the
// field's shared state and the skin's theme. A skin type T provides
//
//   StyleRefinement refine_text_field_geometry(StyleRefinement, const SharedTextInputState&, const Theme&) const;
//
// and its kin; each returns the refinement with its own fields set and
// every other field as it came in. The text area shares the last three.
//-----------------------------------------------------------------------------

template <typename T, typename Theme>
concept TextFieldGeometry = requires(const T& skin, zuda::style::StyleRefinement style,
                                     const text_input::SharedTextInputState& state, const Theme& theme) {
  { skin.refine_text_field_geometry(std::move(style), state, theme) } -> std::same_as<zuda::style::StyleRefinement>;
};
template <typename T, typename Theme>
concept TextFieldPolychromy = requires(const T& skin, zuda::style::StyleRefinement style,
                                       const text_input::SharedTextInputState& state, const Theme& theme) {
  {
    skin.refine_text_field_polychromy(std::move(style), state, theme)
  } -> std::same_as<zuda::style::StyleRefinement>;
};
template <typename T, typename Theme>
concept TextFieldTypography = requires(const T& skin, zuda::style::StyleRefinement style,
                                       const text_input::SharedTextInputState& state, const Theme& theme) {
  {
    skin.refine_text_field_typography(std::move(style), state, theme)
  } -> std::same_as<zuda::style::StyleRefinement>;
};
template <typename T, typename Theme>
concept TextFieldPlaceholderTypography = requires(const T& skin, zuda::style::StyleRefinement style,
                                                  const text_input::SharedTextInputState& state, const Theme& theme) {
  {
    skin.refine_text_field_placeholder_typography(std::move(style), state, theme)
  } -> std::same_as<zuda::style::StyleRefinement>;
};

}  // namespace headless::text_field
