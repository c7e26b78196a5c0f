#pragma once

// What both conversation inputs share around the window's one text area:
//
//   ┌ frame (radius 1 rem, shadow, 1 px gray-7 border, padding 0.75 rem) ┐
//   │ top row: temporary toggle, attachments                              │
//   │ the text area ("Your message", up to 5 rows)                        │
//   │ bottom row: the actions group ………………………………………………………… send         │
//   └─────────────────────────────────────────────────────────────────────┘
//
// The input is 130 px plus 26 px per text row tall (at least one row):
// 156 px empty, 260 px at five rows.

#include <cstddef>

#include "geometry/pixels.h"
#include "headless/text_area/text_area.h"
#include "zuda/Forward.h"
#include "zuda/components/div.h"
#include "zuda/element/any_element.h"
#include "zuda/entity/entity.h"
#include "zuda/style/style.h"

namespace lomira_ai_chat::ai_chat::xconversation_input {

// The text area's rows as laid out, at most 5 once configured.
std::size_t input_row_count(const zuda::Entity<headless::text_area::TextArea>& text_area, const zuda::App& app);
// The input's height for the text area as laid out now.
geometry::Pixels input_height(const zuda::Entity<headless::text_area::TextArea>& text_area, const zuda::App& app);

// Done at every render of an input, before it is drawn; notifies nothing
// and leaves the text alone: the placeholder "Your message", at most 5
// rows, enter and secondary-enter kept for sending (shift-enter still
// breaks the line), full width with 0.5 rem side padding, a tab stop of
// index 10.
void configure_input_text_area(const zuda::Entity<headless::text_area::TextArea>& text_area, zuda::App& app);

// The frame around the top row, the text area and the bottom row. The text
// area is a cached view of its own (headless::text_area::cached_text_area):
// its caret blinks without the rows around it drawing again.
zuda::components::Div input_frame(zuda::components::Div top_row,
                                  zuda::Entity<headless::text_area::TextArea> text_area,
                                  zuda::components::Div bottom_row, const zuda::window::Window& window,
                                  const zuda::App& app);

// The bottom row: `actions` at the start, `send` at the end.
zuda::components::Div bottom_row(zuda::element::AnyElement actions, zuda::element::AnyElement send);

// The style each page gives its input: 0.75 rem padding above and below,
// 1.25 rem at the sides, full width.
zuda::style::StyleRefinement page_input_style();

}  // namespace lomira_ai_chat::ai_chat::xconversation_input
