#pragma once

// What both conversation inputs share around the window's one text area:
// the frame and its rows, written once over the conversation behind the
// input (input_source.h: a draft or the stored open conversation).
//
//   ┌ frame (radius 1 rem, shadow, 1 px gray-7 border, padding 0.75 rem) ┐
//   │ top row: "TemporaryConversationButton", the attachment strip        │
//   │ the text area ("Your message", up to 5 rows)                        │
//   │ bottom row: the actions ………………………………………………………………………… "Send"       │
//   └─────────────────────────────────────────────────────────────────────┘
//
// The actions: while the input shows its thread's controls, the model
// select, "EditThread" and "Reasoning"; always "QuickPrompt" and
// "WebSearch". Every control is a tab stop of index 10 (xbutton.h).
//
// The input is 130 px plus 26 px per text row tall (at least one row):
// 156 px empty, 260 px at five rows.

#include <cstddef>

#include "geometry/definite_length.h"
#include "geometry/pixels.h"
#include "headless/text_area/text_area.h"
#include "lomira_ai_chat/ai_chat/xconversation_input/input_source.h"
#include "xstd/function_ref.h"
#include "zuda/Forward.h"
#include "zuda/components/div.h"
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

// Each input has a model select of its own: `add_model_select(actions,
// app)` appends it to the actions, only while they hold the thread's
// controls (InputSource::has_thread).
using AddModelSelect = xstd::FunctionRef<void(zuda::components::Div& actions, zuda::App& app)>;

// The frame with `source`'s rows around its text area; the actions stand
// `actions_gap` apart. The text area is a cached view of its own
// (headless::text_area::cached_text_area): its caret blinks without the
// rows around it drawing again.
zuda::components::Div input_frame(const InputSource& source, AddModelSelect add_model_select,
                                  geometry::DefiniteLength actions_gap, const zuda::window::Window& window,
                                  zuda::App& app);

// The style each page gives its input: 0.75 rem padding above and below,
// 1.25 rem at the sides, full width.
zuda::style::StyleRefinement page_input_style();

}  // namespace lomira_ai_chat::ai_chat::xconversation_input
