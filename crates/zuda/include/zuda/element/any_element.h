#pragma once

// AnyElement: a type-erased element of the frame being built.
//
// AnyElement::make moves an element into this thread's frame arena
// (ELEMENT_ARENA) inside its phase machine, Drawable<E>, and returns an
// ArenaBox of it seen as an ElementObject. Every element tree is built of
// these: parents keep their children as AnyElements, views render into one.
//
// Ownership: the arena owns the element. An AnyElement owns only its share
// of the arena generation's validity flag, so destroying one never destroys
// its element; the arena's next clear does, right after the window's draw.
// AnyElements move and do not copy. Every operation validates the handle
// first: using one of a cleared frame prints the call stack and stops the
// program.
//
// An AnyElement is itself an element (no id, empty states, each phase
// forwarded), so an already type-erased child can be wrapped once more.

#include <optional>

#include "geometry/available_space.h"
#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "geometry/point.h"
#include "geometry/size.h"
#include "xlog/location.h"
#include "zuda/arena/arena.h"
#include "zuda/arena/arena_box.h"
#include "zuda/arena/element_arena.h"
#include "zuda/element/drawable.h"
#include "zuda/element/element.h"
#include "zuda/element/element_object.h"
#include "zuda/focus/focus_handle.h"
#include "zuda/util/any_ref.h"

namespace zuda::element {

// The per-thread arena that holds every element of the frame being drawn.
using arena::ELEMENT_ARENA;

class AnyElement {
 public:
  using RequestLayoutState = NoState;
  using PrepaintState = NoState;

  // Moves `element` into the frame arena, in its Start phase.
  template <Element E>
  static AnyElement make(E element, xlog::Location caller = xlog::Location::current());

  AnyElement(AnyElement&&) noexcept = default;
  AnyElement& operator=(AnyElement&&) noexcept = default;
  AnyElement(const AnyElement&) = delete;
  AnyElement& operator=(const AnyElement&) = delete;
  ~AnyElement() = default;

  // ---- Phases ------------------------------------------------------------

  // Requests the layout of the element and its subtree; returns its node.
  layout::LayoutId request_layout(window::Window& window, app::App& app,
                                  xlog::Location caller = xlog::Location::current());

  // Prepaints the element and its subtree. Returns a handle of the focused
  // element when this subtree is where the frame being built bound it (no
  // element bound it before this call, one did during it), else none.
  std::optional<focus::FocusHandle> prepaint(window::Window& window, app::App& app,
                                             xlog::Location caller = xlog::Location::current());

  // prepaint with the subtree placed at `origin` in window coordinates,
  // whatever the current element offset; the offset is restored afterwards.
  std::optional<focus::FocusHandle> prepaint_at(geometry::Point<geometry::Pixels> origin, window::Window& window,
                                                app::App& app, xlog::Location caller = xlog::Location::current());

  void paint(window::Window& window, app::App& app, xlog::Location caller = xlog::Location::current());

  // Lays the element out as the root of its own layout; returns its size.
  geometry::Size<geometry::Pixels> layout_as_root(geometry::Size<geometry::AvailableSpace> available_space,
                                                  window::Window& window, app::App& app,
                                                  xlog::Location caller = xlog::Location::current());

  // ---- The wrapped element -----------------------------------------------

  util::AnyRef inner_element(xlog::Location caller = xlog::Location::current()) const {
    return object_.get(caller).inner_element_ref();
  }
  util::AnyMut inner_element_mut(xlog::Location caller = xlog::Location::current()) {
    return object_.get(caller).inner_element_mut();
  }
  // The wrapped element when it is an E, else null.
  template <typename E>
  const E* downcast(xlog::Location caller = xlog::Location::current()) const {
    return inner_element(caller).downcast<E>();
  }
  template <typename E>
  E* downcast_mut(xlog::Location caller = xlog::Location::current()) {
    return inner_element_mut(caller).downcast<E>();
  }

  // ---- As an element itself ----------------------------------------------

  std::optional<ElementId> element_id() const { return std::nullopt; }
  LayoutRequest<NoState> request_layout(const UniqueElementId*, window::Window& window, app::App& app) {
    return {request_layout(window, app), {}};
  }
  NoState prepaint(const UniqueElementId*, const geometry::Bounds<geometry::Pixels>&, NoState&,
                   window::Window& window, app::App& app) {
    prepaint(window, app);
    return {};
  }
  void paint(const UniqueElementId*, const geometry::Bounds<geometry::Pixels>&, NoState&, NoState&,
             window::Window& window, app::App& app) {
    paint(window, app);
  }

 private:
  explicit AnyElement(arena::ArenaBox<ElementObject> object) noexcept : object_(std::move(object)) {}

  arena::ArenaBox<ElementObject> object_;
};

template <Element E>
AnyElement AnyElement::make(E element, xlog::Location caller) {
  arena::ArenaBox<Drawable<E>> drawable = ELEMENT_ARENA.with_borrow_mut(
      [&](arena::Arena& arena) { return arena.alloc([&] { return Drawable<E>(std::move(element)); }, caller); },
      caller);
  return AnyElement(std::move(drawable).map([](Drawable<E>& wrapper) -> ElementObject& { return wrapper; }, caller));
}

}  // namespace zuda::element
