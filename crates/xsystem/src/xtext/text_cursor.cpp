/*
 * Drives a text caret that blinks by a chain of timed steps, pauses that blinking on request, and
 * paints itself as one quad. A step flips the visibility, advances the epoch and spawns a task
 * that wakes with that epoch to take the next step. Tasks are not cancelled: resets, holds and
 * steps advance the epoch, and an older task then finds its number stale and stops. Moving sets
 * the byte, placing looks up its position in the laid-out lines, and paint reads the result.
 */
#include "xsystem/xtext/text_cursor.h"

#include "xlog/xlog.h"
#include "xsystem/xtext/text.h"
#include "zuda/app/app_templates.h"
#include "zuda/entity/context.h"
#include "zuda/future/future.h"
#include "zuda/line/line_box_sliceable.h"
#include "zuda/window/paint_context.h"

namespace xsystem::xtext {

namespace {
constexpr std::string_view kCursorTarget = "xsystem::xtext::text_cursor::text_cursor";
constexpr std::string_view kParentalTarget = "xsystem::xtext::text_cursor::text_cursor_parental";
}  // namespace

// The tasks of the blink chain: each waits, then acts in an update of the
// caret if it is still alive.
struct TextCursorSteps {
  // The handles come by value so that they live in the coroutine's frame across the wait; being
  // weak, they do not keep the caret alive meanwhile.
  static zuda::future::Future<void> blink_after(zuda::entity::WeakEntity<TextCursor> cursor, zuda::app::WeakApp app,
                                                std::uint64_t epoch) {
    co_await app.background_executor().timer(TextCursor::kBlinkInterval);
    co_await resume(std::move(cursor), std::move(app), epoch, false);
  }

  static zuda::future::Future<void> release_hold_after(zuda::entity::WeakEntity<TextCursor> cursor,
                                                       zuda::app::WeakApp app, std::uint64_t epoch) {
    co_await app.background_executor().timer(TextCursor::kHoldAfterEdit);
    co_await resume(std::move(cursor), std::move(app), epoch, true);
  }

  static zuda::future::Future<void> resume(zuda::entity::WeakEntity<TextCursor> cursor, zuda::app::WeakApp app,
                                           std::uint64_t epoch, bool ends_hold) {
    const std::optional<zuda::entity::Entity<TextCursor>> alive = cursor.upgrade();
    // The caret may have gone during the wait; the chain then ends, since only blink spawns a
    // further step.
    if (!alive) co_return;
    // An application gone meanwhile ends the chain too.
    (void)app.update_entity(*alive, [&](TextCursor& state, zuda::entity::Context<TextCursor>& cx) {
      // Only the newest hold ends it: a key pressed since started a newer one.
      if (ends_hold && epoch == state.blink_epoch_) state.is_blink_skipped_ = false;
      state.blink(epoch, cx);
    });
  }
};

TextCursor::TextCursor() : color_(text_cursor_color()) {}

TextCursor& TextCursor::reset_() {
  is_blink_skipped_ = false;
  utf8_ix_ = 0;
  preferred_position_x_ = {};
  // Counting on, not back to 0: a step of an earlier chain must never find
  // its epoch current again.
  ++blink_epoch_;
  return *this;
}

TextCursor& TextCursor::set_scroll_offset_outdated_(bool outdated) {
  is_scroll_offset_outdated_ = outdated;
  return *this;
}

TextCursor& TextCursor::set_disabled_(bool disabled) {
  is_disabled_ = disabled;
  return *this;
}

// Only records the flag: losing focus ends the chain at its next step, and gaining it needs a call
// such as start_blink_ to set it going again.
TextCursor& TextCursor::set_focused_(bool focused) {
  is_focused_ = focused;
  return *this;
}

TextCursor& TextCursor::set_parent_position_(geometry::Point<geometry::Pixels> position) {
  parent_position_ = position;
  return *this;
}

void TextCursor::blink(std::uint64_t epoch, zuda::entity::Context<TextCursor>& cx) {
  // Returning here spawns nothing, so this chain ends with the visibility as it stands.
  if (epoch != blink_epoch_ || is_blink_skipped_ || is_disabled_ || !is_focused_) return;
  is_visible_ = !is_visible_;
  const std::uint64_t next = ++blink_epoch_;
  cx.spawn([next](zuda::entity::WeakEntity<TextCursor> cursor, zuda::app::WeakApp app) {
      return TextCursorSteps::blink_after(std::move(cursor), std::move(app), next);
    }).detach();
  cx.notify();
}

TextCursor& TextCursor::start_blink_(zuda::entity::Context<TextCursor>& cx) {
  is_visible_ = true;
  // The current epoch passes blink's first test, and the step it takes advances it, so a task
  // still waiting from before cannot run a second chain alongside.
  blink(blink_epoch_, cx);
  return *this;
}

TextCursor& TextCursor::skip_blinking_(zuda::entity::Context<TextCursor>& cx) {
  is_blink_skipped_ = true;
  // With a step waiting on epoch 4, this makes it 5 and the step wakes to no effect. Another call
  // before the hold ends makes it 6, so only that later task lifts the hold, and its blink moves
  // on to 7.
  const std::uint64_t epoch = ++blink_epoch_;
  cx.spawn([epoch](zuda::entity::WeakEntity<TextCursor> cursor, zuda::app::WeakApp app) {
      return TextCursorSteps::release_hold_after(std::move(cursor), std::move(app), epoch);
    }).detach();
  cx.notify();
  return *this;
}

void TextCursor::move_to(std::size_t ix) {
  utf8_ix_ = ix;
  is_preferred_position_x_outdated_ = true;
  is_scroll_offset_outdated_ = true;
}

void TextCursor::place(std::span<const zuda::line::LineBox> lines) {
  place_at(zuda::line::position_height_from_utf8_ix(lines, utf8_ix_));
}

// With no position, both earlier values stay. The preferred x follows the caret only while marked
// outdated, as move_to does; otherwise a new position leaves it alone.
void TextCursor::place_at(std::optional<zuda::line::PositionHeight> at) {
  if (at) {
    position_height_ = *at;
    if (is_preferred_position_x_outdated_) preferred_position_x_ = at->position.x;
  }
  XLOG_DEBUG_T(kParentalTarget, "utf8_ix={}, position_height={:?}, preferred_position_x={:?}", utf8_ix_,
               position_height_, preferred_position_x_);
}

void TextCursor::paint(zuda::window::PaintContext& paint) const {
  if (!is_shown()) return;
  XLOG_DEBUG_T(kCursorTarget, "paint, parent_position={:?}, position_height={:?}", parent_position_, position_height_);
  // The placed position is relative to the parent: a parent at (100, 40) and a position of (12,
  // 20) put the quad at (112, 60).
  const geometry::Point<geometry::Pixels> origin{parent_position_.x + position_height_.position.x,
                                                 parent_position_.y + position_height_.position.y};
  paint.paint_quad(zuda::window::QuadParams{
      .bounds = {origin, {kWidth, position_height_.height}},
      .background = zuda::scene::Fill::from(color_),
  });
}

void move_text_cursor(const zuda::entity::Entity<TextCursor>& cursor, std::size_t ix, zuda::app::App& app) {
  cursor.update(app, [ix](TextCursor& state, zuda::entity::Context<TextCursor>&) { state.move_to(ix); });
}

void place_text_cursor(const zuda::entity::Entity<TextCursor>& cursor, std::span<const zuda::line::LineBox> lines,
                       zuda::app::App& app) {
  cursor.update(app, [lines](TextCursor& state, zuda::entity::Context<TextCursor>&) { state.place(lines); });
}

}  // namespace xsystem::xtext
