#pragma once

// TextInputState: everything one editable text keeps, shared by reference
// count (a SharedCell) between its TextInput entity, the field or area that
// wraps it and the element that draws it. Nothing here holds behaviour:
// the operations live in TextInputLike (text_input_like.h), the layout in
// text_input_layout.h, the viewport rules in text_input_viewport.h.
//
// Text is one flat UTF-8 string and every position is a byte index into
// it; UTF-16 ranges appear only where the input method calls in. The text
// changes only through set_text_ and the replace operations, which keep
// the marked range, the selection and the caret on character boundaries of
// the text. A masked input shows one "*" per byte of its text, so every
// position of the text is a position of what is laid out.
//
// Per frame the element writes wrap_width, the line boxes, view_size,
// content_size and visible_range at prepaint, and bounds at paint; the
// editing operations read them back. The line boxes, their index and what
// they were laid out from change only together (text_input_layout.h).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "geometry/size.h"
#include "headless/text_input/line_box_index.h"
#include "xstd/range.h"
#include "xstd/shared_string.h"
#include "xsystem/xhistory/history.h"
#include "xsystem/xtext/text_cursor.h"
#include "xsystem/xtext/text_selection.h"
#include "xsystem/xtheme/radius.h"
#include "zuda/Forward.h"
#include "zuda/components/scroll_handle.h"
#include "zuda/entity/entity.h"
#include "zuda/focus/focus_handle.h"
#include "zuda/style/style.h"
#include "zuda/style/text_style.h"
#include "zuda/text_system/line_run.h"
#include "zuda/text_system/text_shaper.h"
#include "zuda/util/shared_cell.h"
#include "zuda/windowing/window_id.h"

namespace headless::text_input {

// One replacement, as undo takes it back: `old_text` stood at `old_range`
// of the text before it, `new_text` stands at `new_range` of the text after.
struct TextFieldHistoryItem {
  TextFieldHistoryItem(xstd::Range old_range, std::string old_text, xstd::Range new_range, std::string new_text)
      : old_range(old_range), old_text(std::move(old_text)), new_range(new_range), new_text(std::move(new_text)) {}

  xstd::Range old_range;
  std::string old_text;
  xstd::Range new_range;
  std::string new_text;

  std::uint64_t group_ix() const { return group_ix_; }
  void set_group_ix(std::uint64_t group_ix) { group_ix_ = group_ix; }

  friend bool operator==(const TextFieldHistoryItem&, const TextFieldHistoryItem&) = default;

 private:
  std::uint64_t group_ix_ = 0;
};

using TextInputHistory = xsystem::xhistory::History<TextFieldHistoryItem>;

// What a text input emits: its text changed (the whole new text), it took
// the focus, it lost it.
struct TextInputEvent {
  struct Changed {
    xstd::SharedString text;
    friend bool operator==(const Changed&, const Changed&) = default;
  };
  struct Focused {
    friend bool operator==(const Focused&, const Focused&) = default;
  };
  struct Blurred {
    friend bool operator==(const Blurred&, const Blurred&) = default;
  };

  std::variant<Changed, Focused, Blurred> value;

  friend bool operator==(const TextInputEvent&, const TextInputEvent&) = default;
};

// The display text of a masked input: one "*" per byte.
xstd::SharedString default_mask(const xstd::SharedString& text);

// What line boxes were laid out from: the display text, set in one run of
// `run`'s font and drawing (its length aside), an empty line `line_height`
// tall, wrapped at `wrap_width`. Boxes laid out from an equal source are
// equal.
struct LineBoxesSource {
  xstd::SharedString text;
  zuda::text_system::LineRun run;
  geometry::Pixels line_height{};
  std::optional<geometry::Pixels> wrap_width;

  // The same font, drawing, heights and wrapping: boxes of one text then
  // suit the other's lines of the same text.
  bool has_style_of(const LineBoxesSource& other) const;
};

struct TextInputState {
  using StyleCallback = std::function<void(zuda::style::StyleRefinement&)>;
  using Validator = std::function<bool(std::string_view candidate)>;
  using Mask = std::function<xstd::SharedString(const xstd::SharedString&)>;

  // The window's focus handle, a new scroll handle and caret entity, and a
  // history of 1,000 records grouped within 1 s on the dispatcher's clock.
  TextInputState(zuda::window::Window& window, zuda::app::App& app);

  // ---- Rows ----
  std::optional<std::size_t> rows;      // fixed; wins over the line count
  std::optional<std::size_t> max_rows;  // applied to the line count first
  std::optional<std::size_t> min_rows;  // then this

  // ---- Text ----
  xstd::SharedString text;
  xstd::SharedString placeholder;  // shown while the text is empty
  std::optional<xstd::Range> marked_range;  // the input method's composition

  // ---- Styles ----
  zuda::style::StyleRefinement style;
  std::optional<zuda::style::StyleRefinement> focused_style;
  std::optional<zuda::style::StyleRefinement> disabled_style;
  std::optional<zuda::style::StyleRefinement> disabled_focused_style;
  std::optional<zuda::style::StyleRefinement> masked_style;
  std::optional<zuda::style::StyleRefinement> placeholder_style;
  // Refine the style (the placeholder style) in place each time it is computed.
  std::shared_ptr<const StyleCallback> on_style;
  std::shared_ptr<const StyleCallback> on_placeholder_style;
  // Asked before every replacement; false refuses it.
  std::shared_ptr<const Validator> on_validate;

  // ---- History, focus, scrolling, caret and selection ----
  TextInputHistory history;
  zuda::focus::FocusHandle focus_handle;
  zuda::windowing::AnyWindowHandle window_handle;
  zuda::components::ScrollHandle scroll_handle;
  Mask mask = default_mask;
  xsystem::xtext::SharedTextSelection text_selection;
  zuda::entity::Entity<xsystem::xtext::TextCursor> text_cursor;

  // ---- Layout, written by the element and by each replacement ----
  zuda::text_system::TextShaper::LineBoxes line_boxes;
  LineBoxIndex line_box_index;  // of line_boxes
  std::optional<LineBoxesSource> line_boxes_source;  // none before the first layout
  bool line_boxes_fresh = false;  // laid out since the last paint
  std::optional<geometry::Pixels> wrap_width;
  std::size_t line_count = 0;  // segments over all line boxes
  geometry::Pixels line_height{};
  geometry::Bounds<geometry::Pixels> bounds{};  // the element's, at the last paint
  geometry::Size<geometry::Pixels> view_size{};
  geometry::Size<geometry::Pixels> content_size{};
  xstd::Range visible_range{};  // of segments

  // ---- Switches ----
  bool disabled = false;
  bool multi_line = false;
  bool masked = false;
  zuda::style::TextAlign text_align = zuda::style::TextAlign::Left;

  // ---- What the skins read ----
  std::uint8_t size = 2;        // size step, 0 to 3
  std::uint8_t variant = 1;
  std::uint8_t color_role = 2;
  std::uint8_t color = 26;      // the theme's own colour
  std::optional<xsystem::xtheme::Radius> radius;  // the theme's when absent

  // Whether the placeholder shows: no text, and a placeholder to show.
  bool is_placeholder_showing() const { return text.empty() && !placeholder.empty(); }
};

using SharedTextInputState = zuda::util::SharedCell<TextInputState>;

// A new state for `window`, in a cell of its own.
SharedTextInputState new_text_input_state(zuda::window::Window& window, zuda::app::App& app);

}  // namespace headless::text_input
