#pragma once

// How a text input looks and lays its text out: the style assembled from its
// refinements, the text it shows (its text, its placeholder or the masked
// form), the text style (faded where nothing else says how it looks), and
// the line boxes every caret, selection, hit test and paint reads.
//
// Layout happens at most once between two paints when nothing changes: the
// element's prepaint calls compute_line_boxes, which does nothing while the
// line boxes are fresh, and the paint marks them stale. A replacement lays
// its own text out at once (lay_out_edited_line_boxes), so a second edit
// before the next paint never leaves positions of the first edit's text
// behind.
//
// Laying out costs what changed: a prepaint keeps the line boxes when they
// were laid out from the same source (LineBoxesSource: text, font, drawing,
// heights, wrap width), and a replacement shapes again only the hard lines
// it touched, moving the offsets of the boxes after them. Whatever the path,
// the line boxes, their index and line_count equal those of a layout of the
// whole display text.

#include <cstddef>
#include <string_view>
#include <vector>

#include "geometry/pixels.h"
#include "headless/text_input/text_input_state.h"
#include "xstd/range.h"
#include "xstd/shared_string.h"
#include "zuda/Forward.h"
#include "zuda/style/style.h"
#include "zuda/style/text_style.h"
#include "zuda/text_system/line_run.h"

namespace headless::text_input {

// `style` refined by on_style, then by masked_style when masked, then, while
// the placeholder shows (in a masked input too), by placeholder_style
// refined by on_placeholder_style. The focused and disabled refinements
// belong to the box, not to this.
zuda::style::StyleRefinement compute_style(const TextInputState& state);

// The placeholder while it shows, masked or not (an empty key field says
// what it wants like any other field), else the masked form when masked,
// else the text. Shares the chosen string; copies nothing.
xstd::SharedString compute_text(const TextInputState& state);

// `text_style` with its colour at 0.4 of its alpha in exactly three cases:
// disabled without a disabled style; the placeholder showing without a
// placeholder style; otherwise masked without a masked style. A refinement
// present replaces the fading, whatever it sets.
zuda::style::TextStyle compute_text_style(const TextInputState& state, zuda::style::TextStyle text_style);

// One run over the whole display text, resolved by the window's text system.
std::vector<zuda::text_system::LineRun> compute_line_runs(std::string_view display_text,
                                                         const zuda::style::TextStyle& text_style,
                                                         zuda::window::Window& window, geometry::Pixels rem_size);

// The window's current text style through compute_text_style, in pixels.
geometry::Pixels compute_line_height(const TextInputState& state, const zuda::window::Window& window);

// One replacement of the text: bytes `replaced` of `old_text` became
// `inserted_len` bytes.
struct TextEdit {
  xstd::SharedString old_text;
  xstd::Range replaced;
  std::size_t inserted_len = 0;
};

// Lays the display text out unless the line boxes are fresh (see above):
// runs in the style's font, the window's line height, wrapped at
// wrap_width when set. Boxes laid out from the same source are kept.
void compute_line_boxes(TextInputState& state, zuda::window::Window& window);

// Lays the display text out now, whatever the flag says, after `edit` made
// the current text, and marks the line boxes fresh. When they show the text
// before the edit in the current style, only the hard lines the edit
// touched are shaped again; otherwise the whole display text is laid out.
void lay_out_edited_line_boxes(TextInputState& state, zuda::window::Window& window, const TextEdit& edit);

}  // namespace headless::text_input
