/*
 * Tests whether output recorded for earlier bounds can be moved to new ones instead of being made
 * again, and tells whether a callback read entities.
 */
#include "zuda/window/output_record.h"

#include "zuda/app/app.h"
#include "zuda/window/window.h"

namespace zuda::window {

std::optional<geometry::Move<geometry::Pixels>> moved_output(const OutputRecord& last,
                                                             const geometry::Bounds<geometry::Pixels>& bounds,
                                                             const geometry::Bounds<geometry::Pixels>& content_mask,
                                                             const style::TextStyle& text_style, const Window& window) {
  // Size and text style must match exactly; only origin and mask may differ. Going from origin
  // (10, 20) to (10, 50) gives a move of (0, 30).
  if (!(last.bounds.size == bounds.size) || !(last.text_style == text_style)) return std::nullopt;
  const geometry::Move<geometry::Pixels> move{
      {bounds.origin.x - last.bounds.origin.x, bounds.origin.y - last.bounds.origin.y}, last.content_mask, content_mask};
  if (!move.keeps_whole(last.bounds) || !window.keeps_whole(last.prepaint_range, last.paint_range, move)) {
    return std::nullopt;
  }
  return move;
}

bool reads_entities(app::App& app, const std::function<void()>& f) {
  const entity::EntityManager::Recorded read = app.entities_read_by([&](app::App&) { f(); });
  if (read.all.empty()) return false;
  // The reads are also passed on to the entity manager's accessed set.
  app.entity_manager().extend_accessed(read.all);
  return true;
}

}  // namespace zuda::window
