/*
 * Collects which views of a window need work and whether the window must be redrawn. Invalidations
 * fill two sets, which the take functions hand over whole, leaving them empty. The draw phase
 * decides whether an invalidation also marks the window dirty.
 */
#include "zuda/app/window_invalidator.h"

#include <utility>

namespace zuda::app {

WindowInvalidator::WindowInvalidator() : state_(std::make_shared<util::BorrowCell<State>>()) {}

// During a draw the view is still recorded, but the dirty flag stays as it was and the result is
// false.
bool WindowInvalidator::invalidate_view(entity::EntityId id) {
  auto state = state_->borrow_mut();
  state->dirty_views.insert(id);
  if (state->draw_phase != DrawPhase::None) return false;
  state->dirty = true;
  return true;
}

void WindowInvalidator::invalidate_scrolled_view(entity::EntityId id) {
  auto state = state_->borrow_mut();
  state->scrolled_views.insert(id);
  if (state->draw_phase == DrawPhase::None) state->dirty = true;
}

bool WindowInvalidator::is_dirty() const { return state_->borrow()->dirty; }

void WindowInvalidator::set_dirty(bool dirty) { state_->borrow_mut()->dirty = dirty; }

DrawPhase WindowInvalidator::draw_phase() const { return state_->borrow()->draw_phase; }

void WindowInvalidator::set_phase(DrawPhase phase) { state_->borrow_mut()->draw_phase = phase; }

entity::EntityIdSet WindowInvalidator::take_views() { return std::exchange(state_->borrow_mut()->dirty_views, {}); }

entity::EntityIdSet WindowInvalidator::take_scrolled_views() {
  auto state = state_->borrow_mut();
  if (state->scrolled_views.empty()) return {};
  return std::exchange(state->scrolled_views, {});
}

// Gives a set from take_views() back for reuse, unless views were recorded meanwhile; overwriting
// those would lose them.
void WindowInvalidator::return_views(entity::EntityIdSet emptied) {
  auto state = state_->borrow_mut();
  emptied.clear();
  if (state->dirty_views.empty()) state->dirty_views = std::move(emptied);
}

}  // namespace zuda::app
