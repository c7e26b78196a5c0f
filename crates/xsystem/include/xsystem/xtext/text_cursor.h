#pragma once

// TextCursor: the caret of a text input, an entity of its own that the input
// keeps a handle to. It knows its byte index in the input's text, where it is
// drawn relative to the text's origin and how tall, the x kept for vertical
// motion, and whether it is drawn now.
//
// Drawn when focused, not disabled, and either held solid after an edit or
// in the visible phase of its blink. The blink is a chain of main-thread
// tasks, one per phase (kBlinkInterval apart), each holding the caret weakly
// and carrying the epoch it was made for: a step acts only while its epoch
// is current, so raising the epoch (start_blink_, skip_blinking_, reset_, or
// a step itself) ends every older chain, and releasing the caret ends them
// all at their next step.
//
// The owner's part, per frame: in prepaint it places the caret from its
// laid-out lines (TextCursorParental); when it paints, it sets focused,
// disabled and the parent position, then paints. After every edit or caret
// motion it calls skip_blinking_ (the caret is held for kHoldAfterEdit, then
// blinks again); start_blink_ when its window is activated or it loses
// focus; reset_ then start_blink_ when its text is replaced.
//
// Main thread only.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "color/hsla.h"
#include "geometry/pixels.h"
#include "geometry/point.h"
#include "zuda/Forward.h"
#include "zuda/entity/entity.h"
#include "zuda/line/line_box.h"
#include "zuda/line/position_height.h"

namespace xsystem::xtext {

class TextCursor {
 public:
  static constexpr std::string_view type_name = "xsystem::xtext::text_cursor::text_cursor::TextCursor";
  static constexpr geometry::Pixels kWidth{1.5f};
  // Between two phase changes.
  static constexpr std::chrono::milliseconds kBlinkInterval{500};
  // How long the caret stays solid after an edit.
  static constexpr std::chrono::milliseconds kHoldAfterEdit{300};

  TextCursor();

  // Back to the start of the text: index, kept x and hold cleared; every
  // running blink chain ends. Position, flags and colour stay.
  TextCursor& reset_();

  const zuda::line::PositionHeight& position_height() const { return position_height_; }
  std::size_t utf8_ix() const { return utf8_ix_; }
  geometry::Pixels preferred_position_x() const { return preferred_position_x_; }
  bool is_scroll_offset_outdated() const { return is_scroll_offset_outdated_; }
  // Whether paint draws it: focused, not disabled, held or in its visible phase.
  bool is_shown() const { return (is_blink_skipped_ || is_visible_) && !is_disabled_ && is_focused_; }

  TextCursor& set_scroll_offset_outdated_(bool outdated);
  TextCursor& set_disabled_(bool disabled);
  TextCursor& set_focused_(bool focused);
  TextCursor& set_parent_position_(geometry::Point<geometry::Pixels> position);

  // Shows the caret; a focused, enabled caret not held then starts blinking
  // in its hidden phase, drawn again kBlinkInterval later.
  TextCursor& start_blink_(zuda::entity::Context<TextCursor>& cx);
  // Holds the caret solid (ending any chain); kHoldAfterEdit later the hold
  // ends and, unless a newer chain started meanwhile, blinking resumes.
  TextCursor& skip_blinking_(zuda::entity::Context<TextCursor>& cx);

  // Moves the caret to byte `ix`; its placement and the owner's scroll
  // offset are then out of date.
  void move_to(std::size_t ix);
  // Vertical motion keeps the remembered x: the next placement leaves it.
  void keep_preferred_position_x() { is_preferred_position_x_outdated_ = false; }
  // Places the caret from the owner's laid-out lines; an index in no line
  // leaves it where it was.
  void place(std::span<const zuda::line::LineBox> lines);
  // The same with where the lines put utf8_ix() already looked up (an owner
  // of a long text finds it through an index of its lines): none leaves it.
  void place_at(std::optional<zuda::line::PositionHeight> at);

  void paint(zuda::window::PaintContext& paint) const;

 private:
  friend struct TextCursorSteps;
  // One phase of the blink chain made for `epoch`.
  void blink(std::uint64_t epoch, zuda::entity::Context<TextCursor>& cx);

  color::Hsla color_;
  std::uint64_t blink_epoch_ = 0;
  geometry::Point<geometry::Pixels> parent_position_{};
  std::size_t utf8_ix_ = 0;
  zuda::line::PositionHeight position_height_{};
  geometry::Pixels preferred_position_x_{};
  bool is_visible_ = false;
  bool is_blink_skipped_ = false;
  bool is_focused_ = false;
  bool is_disabled_ = false;
  bool is_preferred_position_x_outdated_ = false;
  bool is_scroll_offset_outdated_ = false;
};

// The caret's moves made through its entity, in an update of it.
void move_text_cursor(const zuda::entity::Entity<TextCursor>& cursor, std::size_t ix, zuda::app::App& app);
void place_text_cursor(const zuda::entity::Entity<TextCursor>& cursor, std::span<const zuda::line::LineBox> lines,
                       zuda::app::App& app);

// What a text input offers so that its caret can be moved and placed:
//   class Input : public TextCursorParental<Input> {
//    public:
//     const zuda::entity::Entity<TextCursor>& text_cursor_entity() const;
//   };
template <typename Self>
class TextCursorParental {
 public:
  void set_text_cursor_utf8_ix(std::size_t ix, zuda::app::App& app) const {
    move_text_cursor(self().text_cursor_entity(), ix, app);
  }
  void compute_text_cursor_position_height_and_preferred_position_x(std::span<const zuda::line::LineBox> lines,
                                                                    zuda::app::App& app) const {
    place_text_cursor(self().text_cursor_entity(), lines, app);
  }

 private:
  const Self& self() const { return static_cast<const Self&>(*this); }
};

}  // namespace xsystem::xtext
