#pragma once

// DragMoveEvent: what an element's drag-move listener receives for each
// pointer move while a value of type T is dragged: the move, the bounds of
// the listening element's hitbox (so a slider maps the pointer onto its own
// track, wherever the pointer is) and the dragged value, shared with the
// drag.

#include <memory>

#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "zuda/mouse/mouse_event.h"

namespace zuda::mouse {

template <typename T>
struct DragMoveEvent {
  MouseMoveEvent event;
  geometry::Bounds<geometry::Pixels> bounds{};
  std::shared_ptr<const T> value;

  const T& dragged() const { return *value; }
};

}  // namespace zuda::mouse
