#pragma once

// The viewport of a text input: how many rows it shows, where its content
// is scrolled so the caret stays in view, and which rows (segments, counted
// over all line boxes) lie inside it.
//
// Scroll offsets are the translation of the text inside the element: zero
// or negative, a text point (x, y) shows at (x + offset.x, y + offset.y).

#include <cstddef>
#include <cstdint>
#include <optional>

#include "geometry/pixels.h"
#include "geometry/point.h"
#include "headless/text_input/text_input_state.h"
#include "xstd/range.h"
#include "zuda/Forward.h"

namespace headless::text_input {

// `rows` when set (whatever its value); else the line count, lowered to
// max_rows, then raised to min_rows, then at least 1.
std::size_t compute_row_count(const TextInputState& state);

// The offset that brings the caret back into view after it moved: the
// caret's right edge on the right edge of the view, or its left on the
// left; its bottom on the bottom, else its top on the top. When the caret
// has not moved since (its scroll-offset-outdated flag, cleared here), the
// current offset stays, so a scroll the user made stays too. Either way
// the text is scrolled no further than its widest line and its last row
// need, so a text that shrank never leaves room it could fill.
geometry::Point<geometry::Pixels> compute_scroll_offset_from_text_cursor(
    const SharedTextInputState& state, const zuda::entity::Entity<xsystem::xtext::TextCursor>& text_cursor,
    zuda::app::App& app);

// The segments whose vertical extent meets [−offset.y, height − offset.y):
// from the first whose bottom reaches the top to the first whose top reaches
// the bottom; 0 and line_count where none does.
xstd::Range compute_visible_range(const TextInputState& state, geometry::Pixels height);

// Vertical caret motion: the byte on the row `direction` rows away from the
// row holding `utf8_ix` (negative is up), nearest to `preferred_x`. The
// target row is clamped to the first and last rows; when the clamp leaves
// the caret on the very first row the answer is 0, the start of the text.
// None when no row holds `utf8_ix`.
std::optional<std::size_t> compute_text_cursor_utf8_ix(const TextInputState& state, std::size_t utf8_ix,
                                                       geometry::Pixels preferred_x, std::int64_t direction);

}  // namespace headless::text_input
