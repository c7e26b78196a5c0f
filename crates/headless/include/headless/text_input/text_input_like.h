#pragma once

// TextInputLike<Self>: the behaviour every text input shares, written once
// over the shared TextInputState. The TextInput entity, the text field and
// the text area each derive from it and give it
//
//   const SharedTextInputState& state() const;          the shared state
//   const Entity<TextCursor>& text_cursor_entity() const;  the state's caret
//   SharedTextSelection text_selection() const;         the state's selection
//   static constexpr std::string_view kLogTarget;        their module, for
//                                                        the replace lines
//   using Events = zuda::event::Emits<TextInputEvent, ...>;
//
// The operations take the input's own Context (its entity is the one that
// emits and is notified). No operation holds a borrow of the state while it
// calls another operation, updates an entity or calls a callback of the
// owner's, since each of those may borrow the state again.
//
// The replace path, the one way text changes after set_text_:
//   1. the range: the given UTF-16 range in UTF-8, else the composition,
//      else the selection, else the caret (relevant_utf8_range_from_utf16_range);
//   2. a disabled input, or a candidate text the validator refuses, stops
//      here: nothing changes, nothing is recorded or emitted;
//   3. the history records the replaced and the inserted text;
//   4. the text is replaced; committed text ends the composition and the
//      selection and puts the caret after it; marked text marks itself and
//      selects the sub-range it was given, leaving the caret;
//   5. the new text is laid out at once (text_input_layout.h), shaping
//      only the hard lines the replacement touched;
//   6. Changed carries the new text, then the entity is notified.
//
// Every editing operation (deleting, cutting, pasting, undo and redo) makes
// its change through Self's replace_text_in_range, so it takes this path.
// Undo and redo replay the history's records through it with the history's
// is_applying set, so the replay is not recorded again.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "geometry/point.h"
#include "headless/text_input/text_input_layout.h"
#include "headless/text_input/text_input_state.h"
#include "headless/text_input/word_scan.h"
#include "headless/util/handlers.h"
#include "xlog/location.h"
#include "xlog/xlog.h"
#include "xstd/arc_cow.h"
#include "xstd/range.h"
#include "xstd/shared_string.h"
#include "xstd/string_ix.h"
#include "xstd/string_utf.h"
#include "xstd/xtext/word_char.h"
#include "xsystem/xtext/text_cursor.h"
#include "xsystem/xtext/text_selection.h"
#include "zuda/app/app_templates.h"
#include "zuda/clipboard/clipboard_item.h"
#include "zuda/entity/context.h"
#include "zuda/input/input_handler.h"
#include "zuda/keyboard/key_event.h"
#include "zuda/line/line_box_sliceable.h"
#include "zuda/mouse/mouse_event.h"
#include "zuda/style/style.h"
#include "zuda/window/window.h"

namespace headless::text_input {

// The log target of the shared operations.
inline constexpr std::string_view kTextInputLikeTarget = "headless::components::text_input::text_input_like";

namespace detail {
// `text` with `range` (clamped to it) replaced by `new_text`, in one new
// block: a keystroke in a long text copies the text once.
xstd::TextBlock splice(std::string_view text, xstd::Range range, std::string_view new_text);
// `range` clamped to the text's length, its start at most its end.
xstd::Range clamp_range(std::string_view text, xstd::Range range);
// `ix` clamped to the text and moved up to a character boundary of it.
std::size_t char_boundary_at_or_after(std::string_view text, std::size_t ix);
// The byte of the text under a window point: moved into the laid-out text
// (minus the element's origin and the scroll offset), looked up in the line
// boxes, clamped to the text and moved up to a character boundary of it.
std::size_t utf8_ix_for_window_point(const TextInputState& state, geometry::Point<geometry::Pixels> point);
// Where Home and End take a caret at byte `caret`: in a multi-line input
// the start of the visual row it stands on (the lower row at a wrap) and
// the last place a caret still shows on that row (before the character a
// wrapped row ends in, whose end starts the next row); in a single-line
// input, or where no row holds the caret, the ends of the text.
xstd::Range home_end_range(const TextInputState& state, std::size_t caret);
// Where the input method's candidate window goes for `range`: from the top
// of its start (on the line that holds it) to the bottom of its end, in
// window coordinates (the element's origin and the scroll offset applied).
geometry::Bounds<geometry::Pixels> bounds_for_utf8_range(const TextInputState& state, xstd::Range range,
                                                         geometry::Bounds<geometry::Pixels> element_bounds);
}  // namespace detail

template <typename Self>
class TextInputLike : public xsystem::xtext::TextCursorParental<Self>,
                      public xsystem::xtext::TextSelectionParental<Self> {
 public:
  using Cx = zuda::entity::Context<Self>;
  using TextCursor = xsystem::xtext::TextCursor;

  auto state_ref() const { return self().state()->borrow(); }
  auto state_ref_mut() const { return self().state()->borrow_mut(); }

  //---------------------------------------------------------------------------
  // Text and builders (in place, each with a by-value twin)
  //---------------------------------------------------------------------------

  // Replaces the whole text: scroll back to the start, no composition, no
  // selection, the caret at 0 (blinking again unless disabled), the line
  // boxes laid out again at the next prepaint. The undo history is emptied:
  // its records describe the text replaced, and undo would apply them to
  // one they never described (a chosen prompt garbled, an earlier draft
  // brought back). Emits nothing, notifies nothing.
  Self& set_text_(xstd::SharedString text, zuda::app::App& app) {
    {
      auto state = state_ref_mut();
      state->text = std::move(text);
      state->history.clear();
      state->scroll_handle.set_offset({});
      state->marked_range.reset();
      state->line_boxes_fresh = false;
    }
    this->reset_text_selection();
    reset_text_cursor(app);
    return self();
  }
  Self set_text(xstd::SharedString text, zuda::app::App& app) && { return std::move(set_text_(std::move(text), app)); }

  // set_text_, then Changed with the text from this entity.
  Self& set_text_notify_(xstd::SharedString text, Cx& cx) {
    set_text_(text, cx);
    cx.emit(TextInputEvent{TextInputEvent::Changed{std::move(text)}});
    return self();
  }

  Self& on_style_(TextInputState::StyleCallback callback) {
    state_ref_mut()->on_style = std::make_shared<const TextInputState::StyleCallback>(std::move(callback));
    return self();
  }
  Self on_style(TextInputState::StyleCallback callback) && { return std::move(on_style_(std::move(callback))); }
  Self& on_placeholder_style_(TextInputState::StyleCallback callback) {
    state_ref_mut()->on_placeholder_style =
        std::make_shared<const TextInputState::StyleCallback>(std::move(callback));
    return self();
  }
  Self on_placeholder_style(TextInputState::StyleCallback callback) && {
    return std::move(on_placeholder_style_(std::move(callback)));
  }
  Self& on_validate_(TextInputState::Validator validator) {
    state_ref_mut()->on_validate = std::make_shared<const TextInputState::Validator>(std::move(validator));
    return self();
  }
  Self on_validate(TextInputState::Validator validator) && { return std::move(on_validate_(std::move(validator))); }

  Self& set_style_(zuda::style::StyleRefinement style) {
    state_ref_mut()->style = std::move(style);
    return self();
  }
  Self set_style(zuda::style::StyleRefinement style) && { return std::move(set_style_(std::move(style))); }
  Self& set_masked_style_(zuda::style::StyleRefinement style) {
    state_ref_mut()->masked_style = std::move(style);
    return self();
  }
  Self set_masked_style(zuda::style::StyleRefinement style) && { return std::move(set_masked_style_(std::move(style))); }
  Self& set_focused_style_(zuda::style::StyleRefinement style) {
    state_ref_mut()->focused_style = std::move(style);
    return self();
  }
  Self set_focused_style(zuda::style::StyleRefinement style) && {
    return std::move(set_focused_style_(std::move(style)));
  }
  Self& set_disabled_style_(zuda::style::StyleRefinement style) {
    state_ref_mut()->disabled_style = std::move(style);
    return self();
  }
  Self set_disabled_style(zuda::style::StyleRefinement style) && {
    return std::move(set_disabled_style_(std::move(style)));
  }
  Self& set_placeholder_style_(zuda::style::StyleRefinement style) {
    state_ref_mut()->placeholder_style = std::move(style);
    return self();
  }
  Self set_placeholder_style(zuda::style::StyleRefinement style) && {
    return std::move(set_placeholder_style_(std::move(style)));
  }
  Self& set_disabled_focused_style_(zuda::style::StyleRefinement style) {
    state_ref_mut()->disabled_focused_style = std::move(style);
    return self();
  }
  Self set_disabled_focused_style(zuda::style::StyleRefinement style) && {
    return std::move(set_disabled_focused_style_(std::move(style)));
  }

  //---------------------------------------------------------------------------
  // The input method (zuda/input/element_input_handler.h), in UTF-16 units
  //---------------------------------------------------------------------------

  // The UTF-8 range an input-method call acts on (see the replace path).
  xstd::Range relevant_utf8_range_from_utf16_range(std::optional<xstd::Range> utf16_range,
                                                   const zuda::app::App& app) const {
    const std::size_t caret = text_cursor_ix(app);
    auto state = state_ref();
    if (utf16_range) return xstd::utf8_range_from_utf16_range(std::string_view(state->text), *utf16_range);
    if (state->marked_range) return *state->marked_range;
    if (auto selected = this->text_selection_utf8_range()) return *selected;
    return {caret, caret};
  }

  // The selection, never reversed; none with only a caret.
  std::optional<zuda::input::Utf16Selection> selected_text_range(zuda::window::Window&, Cx&) {
    const std::optional<xstd::Range> selected = this->text_selection_utf8_range();
    if (!selected) return std::nullopt;
    return zuda::input::Utf16Selection{xstd::utf16_range_from_utf8_range(std::string_view(state_ref()->text), *selected),
                                       false};
  }

  std::optional<xstd::Range> marked_text_range(zuda::window::Window&, Cx&) {
    auto state = state_ref();
    if (!state->marked_range) return std::nullopt;
    return xstd::utf16_range_from_utf8_range(std::string_view(state->text), *state->marked_range);
  }

  // The text of `range`, clamped to the text; `adjusted_range` gets the
  // range answered.
  std::optional<std::string> text_for_range(xstd::Range range, std::optional<xstd::Range>& adjusted_range,
                                            zuda::window::Window&, Cx&) {
    auto state = state_ref();
    const std::string_view text(state->text);
    const xstd::Range utf8 = detail::clamp_range(text, xstd::utf8_range_from_utf16_range(text, range));
    adjusted_range = xstd::utf16_range_from_utf8_range(text, utf8);
    return std::string(text.substr(utf8.start, utf8.size()));
  }

  // Committed text: typing, pasting, deleting, undo and redo, and the input
  // method's commit.
  void replace_text_in_range(std::optional<xstd::Range> utf16_range, std::string_view new_text,
                             zuda::window::Window& window, Cx& cx) {
    XLOG_DEBUG_T(Self::kLogTarget, "replace_text_in_range");
    const std::optional<TextEdit> edit = replace_text(utf16_range, new_text, cx);
    if (!edit) return;
    state_ref_mut()->marked_range.reset();
    this->reset_text_selection();
    this->set_text_cursor_utf8_ix(edit->replaced.start + new_text.size(), cx);
    finish_edit(*edit, window, cx);
  }

  // A composition step: without a range it replaces the current composition.
  void replace_and_mark_text_in_range(std::optional<xstd::Range> utf16_range, std::string_view new_text,
                                      std::optional<xstd::Range> utf16_selected_range, zuda::window::Window& window,
                                      Cx& cx) {
    XLOG_DEBUG_T(Self::kLogTarget, "replace_and_mark_text_in_range");
    const std::optional<TextEdit> edit = replace_text(utf16_range, new_text, cx);
    if (!edit) return;
    const std::size_t start = edit->replaced.start;
    if (new_text.empty()) {
      state_ref_mut()->marked_range.reset();
      this->reset_text_selection();
    } else {
      const xstd::Range marked{start, start + new_text.size()};
      xstd::Range selected{marked.end, marked.end};
      if (utf16_selected_range) {
        const xstd::Range within = xstd::utf8_range_from_utf16_range(new_text, *utf16_selected_range);
        selected = {start + within.start, start + std::max(within.start, within.end)};
      }
      XLOG_DEBUG_T(kTextInputLikeTarget, "utf8_range={}..{}", selected.start, selected.end);
      state_ref_mut()->marked_range = marked;
      self().text_selection()->borrow_mut()->set_utf8_range_(selected);
    }
    finish_edit(*edit, window, cx);
  }

  void unmark_text(zuda::window::Window&, Cx&) { state_ref_mut()->marked_range.reset(); }

  std::optional<geometry::Bounds<geometry::Pixels>> bounds_for_range(xstd::Range utf16_range,
                                                                   geometry::Bounds<geometry::Pixels> element_bounds,
                                                                   zuda::window::Window&, Cx&) {
    XLOG_DEBUG_T(kTextInputLikeTarget, "bounds_for_range");
    auto state = state_ref();
    const xstd::Range utf8 = xstd::utf8_range_from_utf16_range(std::string_view(state->text), utf16_range);
    return detail::bounds_for_utf8_range(*state, utf8, element_bounds);
  }

  // The UTF-16 offset of the character nearest to a window point.
  std::optional<std::size_t> character_index_for_point(geometry::Point<geometry::Pixels> point,
                                                       zuda::window::Window&, Cx&) {
    XLOG_DEBUG_T(kTextInputLikeTarget, "character_index_for_point");
    auto state = state_ref();
    const std::size_t ix = detail::utf8_ix_for_window_point(*state, point);
    return xstd::utf16_range_from_utf8_range(std::string_view(state->text), {ix, ix}).start;
  }

  // Records the replacement of `range` by `new_text`, read before the text
  // changes; nothing while undo or redo applies records.
  void push_history(xstd::Range range, std::string_view new_text) {
    auto state = state_ref_mut();
    if (state->history.is_applying) return;
    const std::string_view text(state->text);
    const xstd::Range old_range = detail::clamp_range(text, range);
    state->history.push(TextFieldHistoryItem{old_range, std::string(text.substr(old_range.start, old_range.size())),
                                             {old_range.start, old_range.start + new_text.size()},
                                             std::string(new_text)});
  }

  void show_character_palette(zuda::window::Window& window, Cx&) {
    XLOG_DEBUG_T(kTextInputLikeTarget, "show_character_palette");
    window.platform_window().show_character_palette();
  }

  //---------------------------------------------------------------------------
  // Layout (text_input_layout.h)
  //---------------------------------------------------------------------------

  geometry::Pixels compute_line_height(const zuda::window::Window& window) const {
    return text_input::compute_line_height(*state_ref(), window);
  }
  void compute_line_boxes(zuda::window::Window& window) { text_input::compute_line_boxes(*state_ref_mut(), window); }

  //---------------------------------------------------------------------------
  // Focus and caret
  //---------------------------------------------------------------------------

  // Focuses the input in its window after the current update.
  void focus(zuda::app::App& app, xlog::Location caller = xlog::Location::current()) {
    auto [window, handle] = [&] {
      auto state = state_ref();
      return std::pair(state->window_handle, state->focus_handle);
    }();
    util::defer_window_step(
        app, window, [handle = std::move(handle)](zuda::window::Window& window, zuda::app::App&) { window.focus(handle); },
        caller);
  }

  void on_focus(zuda::window::Window&, Cx& cx) {
    XLOG_DEBUG_T(kTextInputLikeTarget, "on_focus");
    cx.emit(TextInputEvent{TextInputEvent::Focused{}});
    blink_text_cursor(cx);
  }

  // The selection goes, the caret stays.
  void on_blur(zuda::window::Window&, Cx& cx) {
    XLOG_DEBUG_T(kTextInputLikeTarget, "on_blur");
    this->reset_text_selection();
    blink_text_cursor(cx);
    cx.emit(TextInputEvent{TextInputEvent::Blurred{}});
    cx.notify();
  }

  // A window made active again in which the input holds the focus replays
  // on_focus; a window made inactive causes nothing.
  void on_window_activation(zuda::window::Window& window, Cx& cx) {
    XLOG_DEBUG_T(kTextInputLikeTarget, "on window activation");
    if (!window.active() || !window.is_focused(state_ref()->focus_handle.focus_id())) return;
    on_focus(window, cx);
  }

  void blink_text_cursor(zuda::app::App& app) {
    if (state_ref()->disabled) return;
    self().text_cursor_entity().update(
        app, [](TextCursor& cursor, zuda::entity::Context<TextCursor>& cx) { cursor.start_blink_(cx); });
  }

  // The caret back to 0, blinking again unless disabled.
  void reset_text_cursor(zuda::app::App& app) {
    const bool disabled = state_ref()->disabled;
    self().text_cursor_entity().update(app, [&](TextCursor& cursor, zuda::entity::Context<TextCursor>& cx) {
      cursor.reset_();
      if (!disabled) cursor.start_blink_(cx);
    });
  }

  // The caret to `ix`, held solid; the selection goes.
  void move_to(std::size_t ix, Cx& cx) {
    self().text_cursor_entity().update(
        cx, [](TextCursor& cursor, zuda::entity::Context<TextCursor>& cursor_cx) { cursor.skip_blinking_(cursor_cx); });
    this->reset_text_selection();
    this->set_text_cursor_utf8_ix(ix, cx);
    cx.notify();
  }

  // Moves the selection's head to `ix`, keeping its anchor; without a
  // selection the caret is the anchor. The caret follows the head.
  void select_to(std::size_t ix, Cx& cx) {
    XLOG_DEBUG_T(kTextInputLikeTarget, "select_to");
    const xsystem::xtext::SharedTextSelection selection = self().text_selection();
    if (selection->borrow()->is_present()) {
      const zuda::line::PositionHeight at = [&] {
        auto state = state_ref();
        return state->line_box_index.position_height_from_utf8_ix(state->line_boxes, ix)
            .value_or(zuda::line::PositionHeight{});
      }();
      selection->borrow_mut()->set_head_text_selection_ix(xsystem::xtext::TextSelectionIx::new_(ix, at));
    } else {
      const std::size_t anchor = text_cursor_ix(cx);
      auto selected = selection->borrow_mut();
      selected->set_utf8_range_(xstd::Range{std::min(anchor, ix), std::max(anchor, ix)});
      selected->set_reversed_(ix < anchor);
    }
    this->set_text_cursor_utf8_ix(ix, cx);
    publish_primary(cx);
    cx.notify();
  }
  // The selection's head to where Home (End) goes.
  void select_to_home(zuda::window::Window&, Cx& cx) {
    XLOG_DEBUG_T(kTextInputLikeTarget, "select_to_home");
    select_to(home_end_range(cx).start, cx);
  }
  void select_to_end(zuda::window::Window&, Cx& cx) {
    XLOG_DEBUG_T(kTextInputLikeTarget, "select_to_end");
    select_to(home_end_range(cx).end, cx);
  }
  // The selection's head to the start (end) of the whole text.
  void select_to_text_start(zuda::window::Window&, Cx& cx) { select_to(0, cx); }
  void select_to_text_end(zuda::window::Window&, Cx& cx) { select_to(text_len(), cx); }

  // Extends a drag selection (pending since the press) to the pointer,
  // while the input holds the focus and shows its text.
  void on_drag_move(const zuda::mouse::MouseMoveEvent& event, zuda::window::Window& window, Cx& cx) {
    XLOG_DEBUG_T(kTextInputLikeTarget, "on_drag_move");
    {
      auto state = state_ref();
      if (state->is_placeholder_showing() || !window.is_focused(state->focus_handle.focus_id())) return;
    }
    if (!self().text_selection()->borrow()->is_pending()) return;
    const std::size_t ix = detail::utf8_ix_for_window_point(*state_ref(), event.position);
    XLOG_DEBUG_T(kTextInputLikeTarget, "utf8={}", ix);
    select_to(ix, cx);
  }

  //---------------------------------------------------------------------------
  // Caret motion, selection and deletion, by grapheme cluster, by word and
  // to the ends of the line. Every deletion goes through the replace path
  // of the implementing type, so it is recorded, laid out and emitted.
  //---------------------------------------------------------------------------

  // A present selection collapses to its start (its end), whichever way it
  // was made; else the caret goes one cluster back (on).
  void left(zuda::window::Window&, Cx& cx) { step_horizontally(Direction::Backward, cx); }
  void right(zuda::window::Window&, Cx& cx) { step_horizontally(Direction::Forward, cx); }

  // A present selection goes (not collapsing to a side); the caret moves
  // from where it is to the word start before it (the word end after it).
  void alt_left(zuda::window::Window& window, Cx& cx) { step_by_word(Direction::Backward, window, cx); }
  void alt_right(zuda::window::Window& window, Cx& cx) { step_by_word(Direction::Forward, window, cx); }

  // The ends of the caret's line: in a text area the visual row it stands
  // on, as editors on Linux desktops go; in a field the whole text.
  void home(zuda::window::Window&, Cx& cx) {
    XLOG_DEBUG_T(kTextInputLikeTarget, "home");
    skip_blinking(cx);
    move_to(home_end_range(cx).start, cx);
  }
  void end(zuda::window::Window&, Cx& cx) {
    XLOG_DEBUG_T(kTextInputLikeTarget, "end");
    skip_blinking(cx);
    move_to(home_end_range(cx).end, cx);
  }
  // The start (end) of the whole text, whatever line the caret is on.
  void text_start(zuda::window::Window&, Cx& cx) {
    skip_blinking(cx);
    move_to(0, cx);
  }
  void text_end(zuda::window::Window&, Cx& cx) {
    skip_blinking(cx);
    move_to(text_len(), cx);
  }

  void select_left(zuda::window::Window&, Cx& cx) {
    XLOG_DEBUG_T(kTextInputLikeTarget, "select_left");
    select_to(xstd::previous_utf8_ix(text_view(), text_cursor_ix(cx)), cx);
  }
  void select_right(zuda::window::Window&, Cx& cx) {
    XLOG_DEBUG_T(kTextInputLikeTarget, "select_right");
    select_to(xstd::next_utf8_ix(text_view(), text_cursor_ix(cx)), cx);
  }
  void select_alt_left(zuda::window::Window& window, Cx& cx) {
    XLOG_DEBUG_T(kTextInputLikeTarget, "select_alt_left");
    select_by_word(utf8_ix_at_word_start(text_cursor_ix(cx), window, cx), cx);
  }
  void select_alt_right(zuda::window::Window& window, Cx& cx) {
    XLOG_DEBUG_T(kTextInputLikeTarget, "select_alt_right");
    select_by_word(utf8_ix_at_word_end(text_cursor_ix(cx), window, cx), cx);
  }

  // 0..length, not reversed, the caret at the end; 0..0 on an empty text.
  void select_all(zuda::window::Window&, Cx& cx) {
    XLOG_DEBUG_T(kTextInputLikeTarget, "select_all");
    move_to(0, cx);
    select_to(text_len(), cx);
  }

  // The selection, else the cluster before (after) the caret.
  void backspace(zuda::window::Window& window, Cx& cx) { delete_cluster(Direction::Backward, window, cx); }
  void delete_forward(zuda::window::Window& window, Cx& cx) { delete_cluster(Direction::Forward, window, cx); }

  // From the start of the caret's hard line to the caret (from the caret to
  // its end, the line feed kept); a selection is ignored.
  void delete_to_line_start(zuda::window::Window& window, Cx& cx) {
    XLOG_DEBUG_T(kTextInputLikeTarget, "delete_to_line_start");
    delete_to_line_edge(Direction::Backward, window, cx);
  }
  void delete_to_line_end(zuda::window::Window& window, Cx& cx) {
    XLOG_DEBUG_T(kTextInputLikeTarget, "delete_to_line_end");
    delete_to_line_edge(Direction::Forward, window, cx);
  }

  // From the word start before the caret to it (from the caret to the word
  // end after it); a selection is ignored. The caret blinks again at once.
  void delete_to_previous_word_start(zuda::window::Window& window, Cx& cx) {
    XLOG_DEBUG_T(kTextInputLikeTarget, "delete_to_previous_word_start");
    const std::size_t caret = text_cursor_ix(cx);
    replace_utf8_range({utf8_ix_at_word_start(caret, window, cx), caret}, "", window, cx);
    blink_text_cursor(cx);
  }
  void delete_to_next_word_end(zuda::window::Window& window, Cx& cx) {
    XLOG_DEBUG_T(kTextInputLikeTarget, "delete_to_next_word_end");
    const std::size_t caret = text_cursor_ix(cx);
    replace_utf8_range({caret, utf8_ix_at_word_end(caret, window, cx)}, "", window, cx);
    blink_text_cursor(cx);
  }

  // Every key pressed while the input holds the focus keeps the caret solid.
  void on_key_down_for_cursor(const zuda::keyboard::KeyDownEvent&, zuda::window::Window&, Cx& cx) {
    skip_blinking(cx);
  }

  //---------------------------------------------------------------------------
  // Word boundaries (word_scan.h): byte indices of the text around `ix`;
  // nothing changes. Each walks only the characters it steps over.
  //---------------------------------------------------------------------------

  std::size_t utf8_ix_at_word_end(std::size_t ix, zuda::window::Window& window, Cx& cx) {
    return scan_words(ix, Direction::Forward, word_scan::to_word_end, window, cx);
  }
  std::size_t utf8_ix_at_word_start(std::size_t ix, zuda::window::Window& window, Cx& cx) {
    return scan_words(ix, Direction::Backward, word_scan::to_word_start, window, cx);
  }
  std::size_t utf8_ix_at_previous_word_end(std::size_t ix, zuda::window::Window& window, Cx& cx) {
    return scan_words(ix, Direction::Backward, word_scan::to_previous_word_end, window, cx);
  }
  std::size_t utf8_ix_at_next_word_start(std::size_t ix, zuda::window::Window& window, Cx& cx) {
    return scan_words(ix, Direction::Forward, word_scan::to_next_word_start, window, cx);
  }

  //---------------------------------------------------------------------------
  // The pointer and the wheel
  //---------------------------------------------------------------------------

  // A press places the caret (shift: extends the selection) and arms a drag;
  // the second click of a double click selects the word or the gap under
  // the pointer instead and arms nothing; a third acts as a first. Over the
  // placeholder the caret goes to 0.
  void on_mouse_down(const zuda::mouse::MouseDownEvent& event, zuda::window::Window& window, Cx& cx) {
    XLOG_DEBUG_T(kTextInputLikeTarget, "on_mouse_down");
    if (state_ref()->is_placeholder_showing()) {
      move_to(0, cx);
      return;
    }
    const std::size_t ix = detail::utf8_ix_for_window_point(*state_ref(), event.position);
    XLOG_DEBUG_T(kTextInputLikeTarget, "position={:?}, utf8_ix={}", event.position, ix);
    if (event.click_count == 2 && event.button == zuda::mouse::MouseButton::Left) {
      select_word_or_gap_at(ix, window, cx);
      return;
    }
    if (event.modifiers.shift) {
      select_to(ix, cx);
    } else {
      move_to(ix, cx);
    }
    self().text_selection()->borrow_mut()->set_pending_(true);
  }

  // A middle click puts the caret under the pointer and types the primary
  // selection's text there (a single-line input's line feeds as spaces).
  void on_middle_mouse_down(const zuda::mouse::MouseDownEvent& event, zuda::window::Window& window, Cx& cx) {
    const std::optional<zuda::clipboard::ClipboardItem> item = cx.app().read_from_primary();
    std::string text = item ? item->text().value_or(std::string()) : std::string();
    if (text.empty()) return;
    if (!state_ref()->multi_line) std::ranges::replace(text, '\n', ' ');
    const std::size_t ix =
        state_ref()->is_placeholder_showing() ? 0 : detail::utf8_ix_for_window_point(*state_ref(), event.position);
    window.focus(state_ref()->focus_handle);
    move_to(ix, cx);
    self().replace_text_in_range(std::nullopt, text, window, cx);
  }

  void on_mouse_up(const zuda::mouse::MouseUpEvent&, zuda::window::Window&, Cx&) {
    XLOG_DEBUG_T(kTextInputLikeTarget, "on_mouse_up");
    if (state_ref()->is_placeholder_showing()) return;
    self().text_selection()->borrow_mut()->set_pending_(false);
  }

  // Scrolls the text within [view − content, 0] on each axis (a delta in
  // lines counts line heights). Only a wheel that moved the text stops
  // there; at a limit it goes on to the scrollable elements around.
  void on_scroll_wheel(const zuda::mouse::ScrollWheelEvent& event, zuda::window::Window&, Cx& cx) {
    const bool moved = [&] {
      auto state = state_ref_mut();
      const geometry::Point<geometry::Pixels> delta = event.delta.pixel_delta(state->line_height);
      const geometry::Point<geometry::Pixels> offset = state->scroll_handle.offset();
      const auto axis = [](float offset, float delta, float view, float content) {
        return std::clamp(offset + delta, std::min(0.0f, view - content), 0.0f);
      };
      const geometry::Point<geometry::Pixels> moved_to{
          geometry::Pixels(axis(offset.x.value, delta.x.value, state->view_size.width.value,
                                state->content_size.width.value)),
          geometry::Pixels(axis(offset.y.value, delta.y.value, state->view_size.height.value,
                                state->content_size.height.value))};
      state->scroll_handle.set_offset(moved_to);
      return moved_to != offset;
    }();
    if (!moved) return;
    cx.app().stop_propagation();
    cx.notify();
  }

  //---------------------------------------------------------------------------
  // Clipboard and history
  //---------------------------------------------------------------------------

  // The selected part of the stored text onto the clipboard. A masked input
  // holds a secret: copy and cut do nothing there, so neither the clipboard
  // nor the text changes.
  void copy(zuda::window::Window&, Cx& cx) {
    const std::optional<xstd::Range> selected = this->text_selection_utf8_range();
    XLOG_DEBUG_T(kTextInputLikeTarget, "copy, text_selection_utf8_range={}", describe(selected));
    copy_selection(selected, cx);
  }
  void cut(zuda::window::Window& window, Cx& cx) {
    const std::optional<xstd::Range> selected = this->text_selection_utf8_range();
    XLOG_DEBUG_T(kTextInputLikeTarget, "cut, text_selection_utf8_range={}", describe(selected));
    if (!copy_selection(selected, cx)) return;
    self().replace_text_in_range(std::nullopt, "", window, cx);
  }

  // Takes back the newest group of records, newest first. Nothing to undo
  // changes nothing.
  void undo(zuda::window::Window& window, Cx& cx) {
    XLOG_DEBUG_T(kTextInputLikeTarget, "undo");
    replay_history(Direction::Backward, window, cx);
  }
  // Makes the group undone last again, oldest record first. A new edit
  // since the undo emptied what redo had.
  void redo(zuda::window::Window& window, Cx& cx) {
    XLOG_DEBUG_T(kTextInputLikeTarget, "redo");
    replay_history(Direction::Forward, window, cx);
  }

  std::size_t text_cursor_ix(const zuda::app::App& app) const {
    return self().text_cursor_entity().read(app).utf8_ix();
  }

 private:
  Self& self() { return static_cast<Self&>(*this); }
  const Self& self() const { return static_cast<const Self&>(*this); }

  enum class Direction { Backward, Forward };

  std::string_view text_view() const { return std::string_view(state_ref()->text); }
  xstd::Range home_end_range(const zuda::app::App& app) const {
    const std::size_t caret = text_cursor_ix(app);
    return detail::home_end_range(*state_ref(), caret);
  }
  std::size_t text_len() const { return state_ref()->text.size(); }

  void skip_blinking(zuda::app::App& app) {
    self().text_cursor_entity().update(
        app, [](TextCursor& cursor, zuda::entity::Context<TextCursor>& cursor_cx) { cursor.skip_blinking_(cursor_cx); });
  }

  // Replaces a UTF-8 range through the implementing type's replace path.
  void replace_utf8_range(xstd::Range utf8, std::string_view new_text, zuda::window::Window& window, Cx& cx) {
    const xstd::Range utf16 = xstd::utf16_range_from_utf8_range(text_view(), utf8);
    self().replace_text_in_range(utf16, new_text, window, cx);
  }

  void step_horizontally(Direction direction, Cx& cx) {
    const bool backward = direction == Direction::Backward;
    XLOG_DEBUG_T(kTextInputLikeTarget, "{}", backward ? "left" : "right");
    skip_blinking(cx);
    if (const std::optional<xstd::Range> selected = this->text_selection_utf8_range()) {
      move_to(backward ? selected->start : selected->end, cx);
      return;
    }
    const std::size_t caret = text_cursor_ix(cx);
    const std::size_t to =
        backward ? xstd::previous_utf8_ix(text_view(), caret) : xstd::next_utf8_ix(text_view(), caret);
    XLOG_DEBUG_T(kTextInputLikeTarget, "utf8_ix={}, new_utf8_ix={}", caret, to);
    move_to(to, cx);
  }

  void step_by_word(Direction direction, zuda::window::Window& window, Cx& cx) {
    const bool backward = direction == Direction::Backward;
    XLOG_DEBUG_T(kTextInputLikeTarget, "{}", backward ? "alt_left" : "alt_right");
    skip_blinking(cx);
    if (self().text_selection()->borrow()->is_present()) {
      this->reset_text_selection();
      cx.notify();
    }
    const std::size_t caret = text_cursor_ix(cx);
    move_to(backward ? utf8_ix_at_word_start(caret, window, cx) : utf8_ix_at_word_end(caret, window, cx), cx);
  }

  void select_by_word(std::size_t to, Cx& cx) {
    select_to(to, cx);
    this->set_text_cursor_utf8_ix(to, cx);
  }

  void delete_cluster(Direction direction, zuda::window::Window& window, Cx& cx) {
    const bool backward = direction == Direction::Backward;
    XLOG_DEBUG_T(kTextInputLikeTarget, "{}", backward ? "backspace" : "delete");
    const std::size_t caret = text_cursor_ix(cx);
    const std::optional<xstd::Range> utf16 = [&]() -> std::optional<xstd::Range> {
      // A selection is what goes: the replace path takes it for a missing range.
      if (self().text_selection()->borrow()->is_present()) return std::nullopt;
      const std::string_view text = text_view();
      const xstd::Range cluster = backward ? xstd::Range{xstd::previous_utf8_ix(text, caret), caret}
                                           : xstd::Range{caret, xstd::next_utf8_ix(text, caret)};
      return xstd::utf16_range_from_utf8_range(text, cluster);
    }();
    self().replace_text_in_range(utf16, "", window, cx);
    skip_blinking(cx);
  }

  // The hard line holding the caret, with its wrapped rows, from its start
  // or to its end; nothing when no line box holds the caret.
  void delete_to_line_edge(Direction direction, zuda::window::Window& window, Cx& cx) {
    const std::size_t caret = text_cursor_ix(cx);
    const std::optional<xstd::Range> range = [&]() -> std::optional<xstd::Range> {
      auto state = state_ref();
      const zuda::line::LineBox* line = state->line_box_index.line_box_from_utf8_ix(state->line_boxes, caret);
      if (line == nullptr) return std::nullopt;
      return direction == Direction::Backward ? xstd::Range{line->utf8_ix, caret}
                                              : xstd::Range{caret, line->utf8_ix + line->len()};
    }();
    if (!range) return;
    replace_utf8_range(*range, "", window, cx);
    skip_blinking(cx);
  }

  // The frame of the four scans: `ix` moved onto a character boundary of
  // the text, the part after it (before it) scanned in place.
  std::size_t scan_words(std::size_t ix, Direction direction, std::size_t (*scan)(std::string_view), zuda::window::Window&,
                         Cx&) {
    auto state = state_ref();
    const std::string_view text(state->text);
    const std::size_t at = detail::char_boundary_at_or_after(text, ix);
    return direction == Direction::Forward ? at + scan(text.substr(at)) : at - scan(text.substr(0, at));
  }

  // The double click: the word, the gap, or the edge of either under `ix`,
  // judged by the characters on both sides of it (the clusters before and
  // after it).
  void select_word_or_gap_at(std::size_t ix, zuda::window::Window& window, Cx& cx) {
    const auto [text_length, read] = [&] {
      auto state = state_ref();
      const std::string_view text(state->text);
      const std::size_t from = xstd::previous_utf8_ix(text, ix);
      return std::pair(text.size(), std::string(text.substr(from, xstd::next_utf8_ix(text, ix) - from)));
    }();
    const auto [c1, c2] = word_scan::first_two_chars(read);
    const auto is_word = [](std::optional<char32_t> c) { return c && xstd::xtext::is_word_char(*c); };
    xstd::Range selected{ix, ix};
    if (ix == 0 && c1) {
      selected = {0, is_word(c1) ? utf8_ix_at_word_end(0, window, cx) : utf8_ix_at_next_word_start(0, window, cx)};
    } else if (ix == text_length && ix != 0 && c1) {
      selected = {is_word(c1) ? utf8_ix_at_word_start(ix, window, cx) : utf8_ix_at_previous_word_end(ix, window, cx),
                  ix};
    } else if (c1 && c2) {
      if (is_word(c1) && is_word(c2)) {
        selected = {utf8_ix_at_word_start(ix, window, cx), utf8_ix_at_word_end(ix, window, cx)};
      } else if (is_word(c1)) {
        selected = {utf8_ix_at_word_start(ix, window, cx), ix};
      } else if (is_word(c2)) {
        selected = {ix, utf8_ix_at_word_end(ix, window, cx)};
      } else {
        selected = {utf8_ix_at_previous_word_end(ix, window, cx), utf8_ix_at_next_word_start(ix, window, cx)};
      }
    }
    self().text_selection()->borrow_mut()->set_utf8_range_(selected);
    this->set_text_cursor_utf8_ix(selected.end, cx);
    publish_primary(cx);
    cx.notify();
  }

  // The stored text in `range` (clamped to the text), for the clipboard or
  // the primary selection; none in a masked input, whose text never leaves.
  std::optional<std::string> stored_text_in(xstd::Range range) const {
    auto state = state_ref();
    if (state->masked) return std::nullopt;
    const std::string_view text(state->text);
    const xstd::Range clamped = detail::clamp_range(text, range);
    return std::string(text.substr(clamped.start, clamped.size()));
  }

  // A selection, as it is made, becomes the primary selection, as X11
  // programs do; a masked input's never does.
  void publish_primary(Cx& cx) {
    const std::optional<xstd::Range> selected = this->text_selection_utf8_range();
    if (!selected || selected->size() == 0) return;
    std::optional<std::string> text = stored_text_in(*selected);
    if (text && !text->empty()) cx.app().write_to_primary(zuda::clipboard::ClipboardItem::new_string(std::move(*text)));
  }

  // Writes the selected stored text to the clipboard; false (nothing
  // written) without a selection or in a masked input.
  bool copy_selection(std::optional<xstd::Range> selected, Cx& cx) {
    if (!selected) return false;
    std::optional<std::string> copied = stored_text_in(*selected);
    if (!copied) return false;
    cx.app().write_to_clipboard(zuda::clipboard::ClipboardItem::new_string(std::move(*copied)));
    return true;
  }

  static std::string describe(const std::optional<xstd::Range>& range) {
    return range ? fmt::format("Some({}..{})", range->start, range->end) : std::string("None");
  }

  // Undo and redo: each record of the group the history hands over, in
  // the order it hands them (undo newest first, redo oldest first), is
  // replayed through the replace path while the history records nothing.
  void replay_history(Direction direction, zuda::window::Window& window, Cx& cx) {
    const bool undoing = direction == Direction::Backward;
    const std::optional<std::vector<TextFieldHistoryItem>> group = [&] {
      auto state = state_ref_mut();
      state->history.is_applying = true;
      return undoing ? state->history.undo() : state->history.redo();
    }();
    for (const TextFieldHistoryItem& item : group.value_or(std::vector<TextFieldHistoryItem>{})) {
      if (undoing) {
        replace_utf8_range(item.new_range, item.old_text, window, cx);
      } else {
        replace_utf8_range(item.old_range, item.new_text, window, cx);
      }
    }
    state_ref_mut()->history.is_applying = false;
  }


  // Steps 1 to 3 and the new text of the replace path; the edit made, none
  // when the input refused.
  std::optional<TextEdit> replace_text(std::optional<xstd::Range> utf16_range, std::string_view new_text,
                                       const zuda::app::App& app) {
    if (state_ref()->disabled) return std::nullopt;
    const xstd::Range range = [&] {
      const xstd::Range relevant = relevant_utf8_range_from_utf16_range(utf16_range, app);
      return detail::clamp_range(std::string_view(state_ref()->text), relevant);
    }();
    xstd::TextBlock candidate = detail::splice(std::string_view(state_ref()->text), range, new_text);
    const std::shared_ptr<const TextInputState::Validator> validate = state_ref()->on_validate;
    if (validate && !(*validate)(candidate.view())) return std::nullopt;
    push_history(range, new_text);
    xstd::SharedString old_text =
        std::exchange(state_ref_mut()->text, xstd::SharedString(std::move(candidate)));
    return TextEdit{std::move(old_text), range, new_text.size()};
  }

  // Steps 5 and 6.
  void finish_edit(const TextEdit& edit, zuda::window::Window& window, Cx& cx) {
    xstd::SharedString text = [&] {
      auto state = state_ref_mut();
      lay_out_edited_line_boxes(*state, window, edit);
      return state->text;
    }();
    cx.emit(TextInputEvent{TextInputEvent::Changed{std::move(text)}});
    cx.notify();
  }
};

}  // namespace headless::text_input
