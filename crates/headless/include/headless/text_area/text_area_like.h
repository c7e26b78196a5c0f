#pragma once

// TextAreaLike<Self>: what only a multi-line input does, over the shared
// TextInputState and the area's own TextAreaState: paste with the line
// feeds kept, the three enter keys (each inserting a line feed only while
// its switch is on), caret motion by visual rows keeping the column where
// the vertical motion began, vertical selection, and paging.
//
// Self is also a TextInputLike<Self> (text_input_like.h) and gives
//
//   const TextAreaStateCell& area_state() const;   the area's switches
//
// Like the shared operations, none holds a borrow while it calls another
// operation or updates an entity.

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "headless/text_input/text_input_like.h"
#include "headless/text_input/text_input_viewport.h"
#include "xlog/xlog.h"
#include "xsystem/xtext/text_cursor.h"
#include "zuda/app/app_templates.h"
#include "zuda/clipboard/clipboard_item.h"
#include "zuda/entity/context.h"
#include "zuda/util/shared_cell.h"
#include "zuda/window/window.h"

namespace headless::text_area {

inline constexpr std::string_view kTextAreaLikeTarget = "headless::components::text_area::text_area_like";

// Which enter keys insert a line feed; all do in a new area. An owner turns
// one off to keep that key for itself (the chat input sends on enter): the
// area then passes the key on to the owner's binding.
struct TextAreaState {
  bool enter = true;
  bool secondary_enter = true;
  bool shift_enter = true;
};

using TextAreaStateCell = zuda::util::SharedCell<TextAreaState>;

// The rows a page holds: the view's height over the line height, toward
// zero; not a number gives 0, and the count saturates at the int64 limits.
std::int64_t page_row_count(float view_height, float line_height);

template <typename Self>
class TextAreaLike {
 public:
  using Cx = zuda::entity::Context<Self>;

  auto area_state_ref_mut() const { return self().area_state()->borrow_mut(); }

  // The clipboard's text over the current range, line feeds and all; an
  // item without text deletes the selection. An empty clipboard: nothing.
  void paste(zuda::window::Window& window, Cx& cx) {
    XLOG_DEBUG_T(kTextAreaLikeTarget, "paste");
    const std::optional<zuda::clipboard::ClipboardItem> item = cx.app().read_from_clipboard();
    if (!item) return;
    const std::string text = item->text().value_or(std::string());
    self().replace_text_in_range(std::nullopt, text, window, cx);
  }

  void enter(zuda::window::Window& window, Cx& cx) {
    XLOG_DEBUG_T(kTextAreaLikeTarget, "enter");
    insert_line_feed_if(self().area_state()->borrow()->enter, window, cx);
  }
  void secondary_enter(zuda::window::Window& window, Cx& cx) {
    XLOG_DEBUG_T(kTextAreaLikeTarget, "secondary_enter");
    insert_line_feed_if(self().area_state()->borrow()->secondary_enter, window, cx);
  }
  void shift_enter(zuda::window::Window& window, Cx& cx) {
    XLOG_DEBUG_T(kTextAreaLikeTarget, "shift_enter");
    insert_line_feed_if(self().area_state()->borrow()->shift_enter, window, cx);
  }

  // As many rows as the view shows; the selection goes.
  void page_up(zuda::window::Window&, Cx& cx) {
    const std::int64_t rows = page_rows();
    XLOG_DEBUG_T(kTextAreaLikeTarget, "page_up, line_count={}", rows);
    move_up_down(rows == std::numeric_limits<std::int64_t>::min() ? std::numeric_limits<std::int64_t>::max() : -rows,
                 cx);
  }
  void page_down(zuda::window::Window&, Cx& cx) {
    const std::int64_t rows = page_rows();
    XLOG_DEBUG_T(kTextAreaLikeTarget, "page_down, line_count={}", rows);
    move_up_down(rows, cx);
  }

  void up(zuda::window::Window&, Cx& cx) {
    XLOG_DEBUG_T(kTextAreaLikeTarget, "up");
    move_up_down(-1, cx);
  }
  void down(zuda::window::Window&, Cx& cx) {
    XLOG_DEBUG_T(kTextAreaLikeTarget, "down");
    move_up_down(1, cx);
  }
  void select_up(zuda::window::Window&, Cx& cx) {
    XLOG_DEBUG_T(kTextAreaLikeTarget, "select_up");
    select_up_down(-1, cx);
  }
  void select_down(zuda::window::Window&, Cx& cx) {
    XLOG_DEBUG_T(kTextAreaLikeTarget, "select_down");
    select_up_down(1, cx);
  }

  // The caret `rows` visual rows away (negative: up) from where a selection
  // began, or from the caret, at the remembered x; the selection goes.
  void move_up_down(std::int64_t rows, Cx& cx) {
    skip_blinking(cx);
    const std::size_t start = [&] {
      if (std::optional<std::size_t> tail = self().text_selection()->borrow()->tail_utf8_ix()) return *tail;
      return self().text_cursor_ix(cx);
    }();
    self().reset_text_selection();
    place_vertically(vertical_target(start, rows, cx), cx);
    cx.notify();
  }

  // The selection's head `rows` visual rows away, at the remembered x.
  void select_up_down(std::int64_t rows, Cx& cx) {
    XLOG_DEBUG_T(kTextAreaLikeTarget, "select_up_down, direction={}", rows);
    skip_blinking(cx);
    const std::size_t target = vertical_target(self().text_cursor_ix(cx), rows, cx);
    self().select_to(target, cx);
    place_vertically(target, cx);
    cx.notify();
  }

 private:
  Self& self() { return static_cast<Self&>(*this); }
  const Self& self() const { return static_cast<const Self&>(*this); }

  // A key whose switch is off is not the area's: its binding passes it on,
  // so the next binding of the keystroke (an owner's, outside the area) runs.
  void insert_line_feed_if(bool on, zuda::window::Window& window, Cx& cx) {
    if (!on) {
      cx.app().set_propagate_event(true);
      return;
    }
    self().replace_text_in_range(std::nullopt, "\n", window, cx);
  }

  std::int64_t page_rows() const {
    auto state = self().state_ref();
    return page_row_count(state->view_size.height.value, state->line_height.value);
  }

  void skip_blinking(Cx& cx) {
    self().text_cursor_entity().update(
        cx, [](xsystem::xtext::TextCursor& cursor, zuda::entity::Context<xsystem::xtext::TextCursor>& cursor_cx) {
          cursor.skip_blinking_(cursor_cx);
        });
  }

  // Where `rows` rows from `start` lands at the caret's remembered x; the
  // start itself when no row holds it.
  std::size_t vertical_target(std::size_t start, std::int64_t rows, Cx& cx) {
    const geometry::Pixels x = self().text_cursor_entity().read(cx).preferred_position_x();
    auto state = self().state_ref();
    return text_input::compute_text_cursor_utf8_ix(*state, start, x, rows).value_or(start);
  }

  // The caret to `ix`, keeping the remembered x for the next placement, so
  // a run of vertical moves keeps its column across short rows.
  void place_vertically(std::size_t ix, Cx& cx) {
    self().set_text_cursor_utf8_ix(ix, cx);
    self().text_cursor_entity().update(
        cx, [](xsystem::xtext::TextCursor& cursor, zuda::entity::Context<xsystem::xtext::TextCursor>&) {
          cursor.keep_preferred_position_x();
        });
  }
};

}  // namespace headless::text_area
