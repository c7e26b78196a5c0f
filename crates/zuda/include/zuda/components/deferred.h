#pragma once

// Deferred: a child that takes part in its parent's layout but is drawn
// after the whole tree, above everything drawn normally (a toaster). At
// prepaint it hands the child to the window (Window::defer_draw) with the
// element offset in force and its priority; the window prepaints and paints
// deferred children lower priorities first, equal ones in the order they
// were deferred, under the ids and text style in force where they were
// deferred. Paint draws nothing here.

#include <cstddef>
#include <optional>
#include <utility>

#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "zuda/element/any_element.h"
#include "zuda/element/element.h"
#include "zuda/element/into_element.h"

namespace zuda::components {

class Deferred {
 public:
  using RequestLayoutState = element::NoState;
  using PrepaintState = element::NoState;

  Deferred(element::AnyElement child, std::size_t priority) : child_(std::move(child)), priority_(priority) {}

  std::size_t priority() const { return priority_; }
  Deferred with_priority(std::size_t priority) && {
    priority_ = priority;
    return std::move(*this);
  }

  std::optional<element::ElementId> element_id() const { return std::nullopt; }
  element::LayoutRequest<element::NoState> request_layout(const element::UniqueElementId* id, window::Window& window,
                                                          app::App& app);
  element::NoState prepaint(const element::UniqueElementId* id, const geometry::Bounds<geometry::Pixels>& bounds,
                            element::NoState&, window::Window& window, app::App& app);
  void paint(const element::UniqueElementId*, const geometry::Bounds<geometry::Pixels>&, element::NoState&,
             element::NoState&, window::Window&, app::App&) {}

 private:
  std::optional<element::AnyElement> child_;  // until prepaint hands it on
  std::size_t priority_;
};

// `child` deferred at priority 0.
template <element::IntoElement C>
Deferred deferred(C&& child) {
  return Deferred(element::into_any_element(std::forward<C>(child)), 0);
}

}  // namespace zuda::components
