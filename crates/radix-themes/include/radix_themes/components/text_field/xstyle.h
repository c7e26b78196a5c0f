#pragma once

// The radix look of the text inputs: the field's four style traits
// (headless/text_field/text_field.h), the area's geometry, and the six
// styles of one frame that the two skin entities hand to their inputs.
//
// Colours come from the input's colour record: the record of its own
// colour, or of the theme's accent when it has none (whatever its colour
// role; the role only picks the focus ring). Gray means the theme's gray.
//
//   variant      background          border            shadow
//   0 shadowed   surface             -                 level 1 of the mode
//   1 bordered   surface             1 px, gray a7     -
//   2 tinted     a3 of the record    -                 -
//   3 no fill    -                   -                 -
//
// The surface is white at 217/255 in light mode and black at 64/255 in
// dark. Text is step 12 of the gray, or of the record when tinted; the
// placeholder is the same colour at alpha 0.6; the selection is a5 of the
// record, written into the input's shared selection on each render.

#include <utility>

#include "headless/text_area/text_area.h"
#include "headless/text_field/text_field.h"
#include "headless/text_input/text_input_state.h"
#include "radix_themes/xtheme/theme.h"
#include "zuda/style/style.h"

namespace radix_themes::components::text_field {

using headless::text_input::SharedTextInputState;
using zuda::style::StyleRefinement;

// The radix skin of the text inputs: the field's traits, and the area's geometry.
struct TextInputSkin {
  StyleRefinement refine_text_field_geometry(StyleRefinement style, const SharedTextInputState& state,
                                             const xtheme::Theme& theme) const;
  StyleRefinement refine_text_field_polychromy(StyleRefinement style, const SharedTextInputState& state,
                                               const xtheme::Theme& theme) const;
  // Also writes the selection colour into the state's shared selection.
  StyleRefinement refine_text_field_typography(StyleRefinement style, const SharedTextInputState& state,
                                               const xtheme::Theme& theme) const;
  StyleRefinement refine_text_field_placeholder_typography(StyleRefinement style, const SharedTextInputState& state,
                                                           const xtheme::Theme& theme) const;
  StyleRefinement refine_text_area_geometry(StyleRefinement style, const SharedTextInputState& state,
                                            const xtheme::Theme& theme) const;
};

static_assert(headless::text_field::TextFieldGeometry<TextInputSkin, xtheme::Theme>);
static_assert(headless::text_field::TextFieldPolychromy<TextInputSkin, xtheme::Theme>);
static_assert(headless::text_field::TextFieldTypography<TextInputSkin, xtheme::Theme>);
static_assert(headless::text_field::TextFieldPlaceholderTypography<TextInputSkin, xtheme::Theme>);
static_assert(headless::text_area::TextAreaGeometry<TextInputSkin, xtheme::Theme>);

// The six styles an input takes for one frame.
struct TextInputStyles {
  StyleRefinement base;
  StyleRefinement placeholder;
  StyleRefinement focused;
  StyleRefinement masked;
  StyleRefinement disabled;
  StyleRefinement disabled_focused;

  // Hands them to `input` (a TextInputLike), each replacing its slot.
  template <typename Input>
  void write_into(Input& input) && {
    input.set_style_(std::move(base));
    input.set_placeholder_style_(std::move(placeholder));
    input.set_focused_style_(std::move(focused));
    input.set_masked_style_(std::move(masked));
    input.set_disabled_style_(std::move(disabled));
    input.set_disabled_focused_style_(std::move(disabled_focused));
  }
};

enum class InputShape : unsigned char { Field, Area };

// The styles of a field or an area over `state` in `theme`. Borrows the
// state only while each step reads it.
TextInputStyles text_input_styles(InputShape shape, const SharedTextInputState& state, const xtheme::Theme& theme);

}  // namespace radix_themes::components::text_field
