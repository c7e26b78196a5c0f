#pragma once

// The radix rich text: the behaviour-only rich text (headless rich_text.h)
// with the radix renderers for its tags, all reading the radix Theme global
// each time they run, so a change of theme shows on the next frame.
//
//   root          a flex column with 1 rem gaps
//   div           a box in the style its classes give
//   image         a box 60 % wide, held between 200 and 400 px, around an
//                 image filling it, contained, its corners by the theme's
//                 radius. The skin knows no folder an image may come from,
//                 so it shows the empty image for every address; the
//                 application's kit puts its own image renderer in place.
//   blockquote    typography::Blockquote with no settings
//   paragraph     a box
//   heading       typography::Heading, bold, size step 4 for levels 1 and 2,
//                 3 for 3 and 4, 2 for 5 and 6
//   code block    xcode_block::CodeBlock: no wrapping, overflow hidden, a
//                 1 rem bottom margin
//   link          the link typography in the accent
//   strong, emphasis, strikethrough   the behaviour-only text styles
//   inline code   the code typography, soft, in the gray
//   table         text 0.875 rem, a 1 px border in gray step 3, md corners
//   table row     a 1 px bottom border in gray step 3, except the last row
//   table head    weight 600, a 1 px bottom border in gray step 3, gray step 2 behind
//   table cell    its column's alignment, padding space step 2, a 1 px right
//                 border in gray step 3 except in the last column
//   list          ordered from its start number, else bulleted, at its level
//   list item     a box
//
// The selection colour is the accent's a5 when the entity is made.

#include "headless/rich_text/rich_text.h"
#include "headless/rich_text/rich_text_state.h"
#include "radix_themes/xrich_text/rich_text_component.h"
#include "zuda/entity/entity.h"
#include "zuda/util/shared_cell.h"

namespace radix_themes::xrich_text {

using RichText = headless::rich_text::RichText<RichTextComponent>;

zuda::entity::Entity<RichText> rich_text_entity_from_state(
    zuda::util::SharedCell<headless::rich_text::RichTextState> state, zuda::window::Window& window,
    zuda::app::App& app);

}  // namespace radix_themes::xrich_text
