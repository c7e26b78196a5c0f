#pragma once

// ElementObject: the type-erased view of one element held in the frame arena.
// Its one implementation is the phase machine Drawable<E>; an AnyElement is an
// ArenaBox of this interface, so each operation is one virtual call.
//
// The arena destroys each Drawable<E> through its own destroy record, never
// through this interface: the destructor is protected and not virtual.

#include "geometry/available_space.h"
#include "geometry/pixels.h"
#include "geometry/size.h"
#include "zuda/layout/layout_id.h"
#include "zuda/util/any_ref.h"

namespace zuda::app {
class App;
}

namespace zuda::window {
class Window;
}

namespace zuda::element {

class ElementObject {
 public:
  ElementObject(const ElementObject&) = delete;
  ElementObject& operator=(const ElementObject&) = delete;

  // The wrapped element, typed by its own element type; any phase.
  virtual util::AnyRef inner_element_ref() const = 0;
  virtual util::AnyMut inner_element_mut() = 0;

  // Requests the element's layout (and, through it, its subtree's); once.
  virtual layout::LayoutId request_layout(window::Window& window, app::App& app) = 0;
  // Prepaints the element and its subtree, after the layout is solved.
  virtual void prepaint(window::Window& window, app::App& app) = 0;
  // Paints the element and its subtree, after prepaint.
  virtual void paint(window::Window& window, app::App& app) = 0;
  // Lays the element out as the root of its own layout and returns its size.
  virtual geometry::Size<geometry::Pixels> layout_as_root(
      geometry::Size<geometry::AvailableSpace> available_space, window::Window& window, app::App& app) = 0;

 protected:
  ElementObject() = default;
  ~ElementObject() = default;
};

}  // namespace zuda::element
