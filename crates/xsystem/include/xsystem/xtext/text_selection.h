#pragma once

// TextSelection: the selected range of a text input (and of the rich text
// view), the screen positions of its two ends, whether it is being extended
// by a mouse drag, and the painting of its highlight.
//
// The tail is the anchored end, the head the one that follows the caret:
// with is_reversed the head is the start, else the end. Moving the head
// never moves the tail, and the start stays at or before the end.
//
// The owner's part: a press sets the range (set_utf8_range_, whose ends are
// placeholders until placed) and pending; keyboard selection and drags move
// the head; the release clears pending; replacing the text resets it; when
// its element paints it sets the parent bounds, places both ends from its
// laid-out lines and paints. Owners keep it in a SharedCell that their
// handlers and their element both reach.
//
// Main thread only.

#include <cstddef>
#include <optional>
#include <span>
#include <utility>

#include <fmt/core.h>

#include "color/hsla.h"
#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "geometry/point.h"
#include "xstd/range.h"
#include "zuda/Forward.h"
#include "zuda/line/line_box.h"
#include "zuda/line/position_height.h"
#include "zuda/util/debug_formatter.h"
#include "zuda/util/shared_cell.h"

namespace xsystem::xtext {

// One end of a selection: its byte, and the window position of the caret's
// top there with the line's height.
struct TextSelectionIx {
  std::size_t utf8_ix = 0;
  geometry::Point<geometry::Pixels> position{};
  geometry::Pixels height{};

  static TextSelectionIx new_(std::size_t utf8_ix, const zuda::line::PositionHeight& at) {
    return {utf8_ix, at.position, at.height};
  }
  // (start, end) in the order given.
  static std::pair<TextSelectionIx, TextSelectionIx> new_range(std::size_t start,
                                                               const zuda::line::PositionHeight& start_at,
                                                               std::size_t end, const zuda::line::PositionHeight& end_at) {
    return {new_(start, start_at), new_(end, end_at)};
  }

  friend bool operator==(const TextSelectionIx&, const TextSelectionIx&) = default;
};

using TextSelectionRange = std::pair<TextSelectionIx, TextSelectionIx>;

class TextSelection {
 public:
  TextSelection();

  TextSelection& set_color_(color::Hsla color);
  // No range, not reversed, not pending.
  TextSelection& reset_();
  bool is_present() const { return range_.has_value(); }
  TextSelection& set_reversed_(bool reversed);
  bool is_reversed() const { return is_reversed_; }
  TextSelection& set_pending_(bool pending);
  bool is_pending() const { return is_pending_; }
  TextSelection& set_parent_bounds_(geometry::Bounds<geometry::Pixels> bounds);

  // Moves the head to `ix`, keeping the tail; past the tail's other side
  // the selection turns around. Without a range nothing changes.
  void set_head_text_selection_ix(const TextSelectionIx& ix);
  std::optional<std::size_t> tail_utf8_ix() const;
  std::optional<xstd::Range> utf8_range() const;
  const std::optional<TextSelectionRange>& range() const { return range_; }

  // A range a..b with placeholder positions until the ends are placed; the
  // flags stay.
  TextSelection& set_utf8_range_(std::optional<xstd::Range> range);
  TextSelection& set_range_(std::optional<TextSelectionRange> range);
  // Places the start (the end) from the owner's laid-out lines, moved by
  // `offset` (the text's window origin); a byte in no line leaves it.
  TextSelection& set_start_position_height_(std::span<const zuda::line::LineBox> lines,
                                            geometry::Point<geometry::Pixels> offset);
  TextSelection& set_end_position_height_(std::span<const zuda::line::LineBox> lines,
                                          geometry::Point<geometry::Pixels> offset);
  // The same with where the lines put the start (the end) already looked
  // up by the owner: none leaves it.
  TextSelection& place_start_at_(std::optional<zuda::line::PositionHeight> at,
                                 geometry::Point<geometry::Pixels> offset);
  TextSelection& place_end_at_(std::optional<zuda::line::PositionHeight> at, geometry::Point<geometry::Pixels> offset);

  // One quad on one line; on several, the first line to the right edge, the
  // lines between across the parent bounds, the last from the left edge.
  void paint(zuda::window::PaintContext& paint) const;

 private:
  std::optional<TextSelectionRange> range_;
  geometry::Bounds<geometry::Pixels> parent_bounds_{};
  color::Hsla color_;
  bool is_reversed_ = false;
  bool is_pending_ = false;
};

// The highlight's default colour: 0044FF at an alpha of 0x2D.
color::Hsla text_selection_color();

// Where a text input keeps its selection.
using SharedTextSelection = zuda::util::SharedCell<TextSelection>;

// What a text input offers so that shared code can read and clear its
// selection:
//   class Input : public TextSelectionParental<Input> {
//    public:
//     SharedTextSelection text_selection() const;
//   };
template <typename Self>
class TextSelectionParental {
 public:
  Self& reset_text_selection() {
    self().text_selection()->borrow_mut()->reset_();
    return self();
  }
  std::optional<xstd::Range> text_selection_utf8_range() const {
    return static_cast<const Self&>(*this).text_selection()->borrow()->utf8_range();
  }

 private:
  Self& self() { return static_cast<Self&>(*this); }
};

}  // namespace xsystem::xtext

// "TextSelectionIx { utf8_ix: 3, position: Point { … }, height: 16 px }".
template <>
struct fmt::formatter<xsystem::xtext::TextSelectionIx> : zuda::util::DebugFormatter {
  fmt::format_context::iterator format(const xsystem::xtext::TextSelectionIx& ix, fmt::format_context& ctx) const;
};
