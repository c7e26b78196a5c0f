#pragma once

// WindowInvalidator: the per-window record of what changed since the last
// draw. Copies share one state (the window keeps one, and the App keeps one
// under every entity the window read while drawing). Main thread only.
//
// Notifying an entity the window read marks the window dirty (it must draw
// a new frame), unless the window is drawing: then the entity is only
// recorded, so a draw does not invalidate itself.

#include <cstdint>
#include <memory>

#include "zuda/entity/entity_id.h"
#include "zuda/entity/entity_manager.h"
#include "zuda/util/borrow_cell.h"

namespace zuda::app {

enum class DrawPhase : std::uint8_t { None, Prepaint, Paint, Focus };

class WindowInvalidator {
 public:
  WindowInvalidator();

  // Records `id` as changed. True when the window is outside a draw: it is
  // then marked dirty and the caller queues the entity's notification.
  bool invalidate_view(entity::EntityId id);
  // Records that view `id` scrolled: it draws again, while what the views
  // inside it draw is unchanged, so they are not notified. Marks the
  // window dirty as invalidate_view does; no entity is notified.
  void invalidate_scrolled_view(entity::EntityId id);

  bool is_dirty() const;
  void set_dirty(bool dirty);
  DrawPhase draw_phase() const;
  void set_phase(DrawPhase phase);
  bool not_drawing() const { return draw_phase() == DrawPhase::None; }

  // The entities changed since the last call, taken out.
  entity::EntityIdSet take_views();
  // Hands back the set take_views gave, emptied, so that its allocation
  // serves again; nothing changes when entities were recorded meanwhile.
  void return_views(entity::EntityIdSet emptied);
  // The views scrolled since the last call, taken out.
  entity::EntityIdSet take_scrolled_views();

 private:
  struct State {
    entity::EntityIdSet dirty_views;
    entity::EntityIdSet scrolled_views;
    DrawPhase draw_phase = DrawPhase::None;
    bool dirty = false;
  };

  std::shared_ptr<util::BorrowCell<State>> state_;
};

}  // namespace zuda::app
